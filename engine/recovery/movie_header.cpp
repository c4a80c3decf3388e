/*
 * Builds the front of a virtual MP4 or QuickTime file from track tables, so that a demuxer can
 * find samples in the original bytes placed after it. writeMovieStart runs writeStart twice: once
 * to measure, then with that length as the shift writeChunkOffsets adds to the chunk offsets. The
 * helpers append to one shared BoxWriter, so the order of calls is the order of the bytes, and a
 * box is closed once its contents are written. The tables are taken as given, so their counts and
 * lists have to agree.
 */
#include "engine/recovery/movie_header.h"

#include "engine/recovery/box_writer.h"

#include <algorithm>

namespace movira {
namespace {

// Movie, track and edit durations count milliseconds; the media header and sample tables keep the
// track's own timescale.
constexpr std::uint32_t MovieTimescale = 1000;
// 1.0 in 16.16 fixed point; UnitVolume is 1.0 in 8.8.
constexpr std::uint32_t UnitRate = 0x00010000;
constexpr std::uint32_t UnitVolume = 0x0100;
// The language code "und" packed as three five-bit letters, each less 0x60: 21, 14 and 4 give
// 0x55C4.
constexpr std::uint32_t UndeterminedLanguage = 0x55C4;
// A 32-bit size, the type and a 64-bit size: 4 + 4 + 8.
constexpr std::int64_t LargeBoxHeaderBytes = 16;

void writeMatrix(BoxWriter& out)
{
    // The identity transform. The last column is in 2.30 fixed point, so its 1.0 is 0x40000000 and
    // not UnitRate.
    const std::uint32_t matrix[9] = {UnitRate, 0, 0, 0, UnitRate, 0, 0, 0, 0x40000000};
    for (std::uint32_t value : matrix)
        out.u32(value);
}

// The presented length in MovieTimescale, without the media before presentationStart and rounded
// down. At timescale 90000, 300 samples of 3000 starting at 6000 give 894000 * 1000 / 90000 =
// 9933. A start beyond the media gives 0, and a zero timescale counts as 1.
std::uint32_t movieDuration(const TrackTable& track)
{
    const std::int64_t media = std::int64_t(track.mediaDuration()) - track.presentationStart;
    return std::uint32_t(std::max<std::int64_t>(0, media) * MovieTimescale /
                         std::max<std::uint32_t>(1, track.timescale));
}

void writeFileType(BoxWriter& out, bool quickTime)
{
    const std::size_t box = out.open("ftyp");
    if (quickTime) {
        out.text("qt  ");
        out.u32(0x20050300);
        out.text("qt  ");
    } else {
        // Major brand, minor version, then the compatible brands of four characters each.
        out.text("isom");
        out.u32(0x200);
        out.text("isomiso2avc1mp41");
    }
    out.close(box);
}

void writeMovieHeaderBox(BoxWriter& out, const std::vector<TrackTable>& tracks)
{
    // The movie lasts as long as its longest track.
    std::uint32_t duration = 0;
    for (const TrackTable& track : tracks)
        duration = std::max(duration, movieDuration(track));
    const std::size_t box = out.openFull("mvhd", 0, 0);
    out.u32(0);
    out.u32(0);
    out.u32(MovieTimescale);
    out.u32(duration);
    out.u32(UnitRate);
    out.u16(UnitVolume);
    out.zeros(10);
    writeMatrix(out);
    out.zeros(24);
    // The next free track id: writeStart numbers the tracks from 1, so two tracks give 3.
    out.u32(std::uint32_t(tracks.size() + 1));
    out.close(box);
}

void writeTrackHeader(BoxWriter& out, const TrackTable& track, std::uint32_t id)
{
    const std::size_t box = out.openFull("tkhd", 0, 3);  // enabled, in the movie
    out.u32(0);
    out.u32(0);
    out.u32(id);
    out.u32(0);
    out.u32(movieDuration(track));
    out.zeros(8);
    out.u16(0);
    out.u16(0);
    out.u16(track.video ? 0 : UnitVolume);
    out.u16(0);
    writeMatrix(out);
    // The size is 16.16 fixed point: a width of 1920 is written as 0x07800000.
    out.u32(std::uint32_t(track.width) << 16);
    out.u32(std::uint32_t(track.height) << 16);
    out.close(box);
}

// One edit that starts playing at presentationStart, so the composition delay of reordered
// pictures does not show up as a gap before the first one. A track without a delay needs no edit.
void writeEditList(BoxWriter& out, const TrackTable& track)
{
    if (track.presentationStart == 0)
        return;
    const std::size_t edits = out.open("edts");
    const std::size_t list = out.openFull("elst", 0, 0);
    out.u32(1);
    // The edit's length is in the movie timescale, but its start on the next line is in the
    // track's.
    out.u32(movieDuration(track));
    out.u32(std::uint32_t(track.presentationStart));
    out.u32(UnitRate);
    out.close(list);
    out.close(edits);
}

void writeMediaHeader(BoxWriter& out, const TrackTable& track)
{
    const std::size_t box = out.openFull("mdhd", 0, 0);
    out.u32(0);
    out.u32(0);
    out.u32(track.timescale);
    // The whole media in the track's timescale, including what the edit list passes over, so it
    // can be longer than the track header's duration.
    out.u32(std::uint32_t(track.mediaDuration()));
    out.u16(UndeterminedLanguage);
    out.u16(0);
    out.close(box);
}

void writeHandler(BoxWriter& out, const TrackTable& track)
{
    const std::size_t box = out.openFull("hdlr", 0, 0);
    out.u32(0);
    out.text(track.video ? "vide" : "soun");
    out.zeros(12);
    out.text(track.video ? "VideoHandler" : "SoundHandler");
    out.u8(0);
    out.close(box);
}

void writeMediaInformationHeader(BoxWriter& out, const TrackTable& track)
{
    if (track.video) {
        const std::size_t box = out.openFull("vmhd", 0, 1);
        out.zeros(8);
        out.close(box);
    } else {
        const std::size_t box = out.openFull("smhd", 0, 0);
        out.zeros(4);
        out.close(box);
    }
    const std::size_t information = out.open("dinf");
    const std::size_t references = out.openFull("dref", 0, 0);
    out.u32(1);
    out.close(out.openFull("url ", 0, 1));  // the data is in this file
    out.close(references);
    out.close(information);
}

void writeTimeToSample(BoxWriter& out, const TrackTable& track)
{
    const std::size_t box = out.openFull("stts", 0, 0);
    // All samples last equally long, so one run covers them; a track without samples gets an empty
    // table.
    out.u32(track.sampleCount ? 1 : 0);
    if (track.sampleCount) {
        out.u32(std::uint32_t(track.sampleCount));
        out.u32(track.sampleDuration);
    }
    out.close(box);
}

void writeCompositionOffsets(BoxWriter& out, const TrackTable& track)
{
    if (track.compositionOffsets.empty())
        return;
    // Count and offset of each run of equal neighbours: 6000, 12000, 12000, 3000 become (1, 6000),
    // (2, 12000), (1, 3000).
    std::vector<std::pair<std::uint32_t, std::int32_t>> runs;
    for (std::int32_t offset : track.compositionOffsets) {
        if (!runs.empty() && runs.back().second == offset)
            ++runs.back().first;
        else
            runs.emplace_back(1, offset);
    }
    const std::size_t box = out.openFull("ctts", 0, 0);
    out.u32(std::uint32_t(runs.size()));
    for (const auto& [count, offset] : runs) {
        out.u32(count);
        out.u32(std::uint32_t(offset));
    }
    out.close(box);
}

void writeSyncSamples(BoxWriter& out, const TrackTable& track)
{
    // Leaving the box out means that every sample is a key sample; an empty box would say that
    // none is.
    if (track.keySamples.empty())
        return;
    const std::size_t box = out.openFull("stss", 0, 0);
    out.u32(std::uint32_t(track.keySamples.size()));
    for (std::uint32_t sample : track.keySamples)
        out.u32(sample);
    out.close(box);
}

void writeSampleToChunk(BoxWriter& out, const TrackTable& track)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // first chunk, samples
    // A run opens only where the samples per chunk change, and lasts until the next run's first
    // chunk. Chunks of 10, 10, 10 and 4 samples give (1, 10) and (4, 4).
    for (std::size_t i = 0; i < track.chunks.size(); ++i)
        if (runs.empty() || runs.back().second != track.chunks[i].samples)
            runs.emplace_back(std::uint32_t(i + 1), track.chunks[i].samples);
    const std::size_t box = out.openFull("stsc", 0, 0);
    out.u32(std::uint32_t(runs.size()));
    for (const auto& [first, samples] : runs) {
        out.u32(first);
        out.u32(samples);
        // The sample description index: writeTrack writes exactly one entry.
        out.u32(1);
    }
    out.close(box);
}

void writeSampleSizes(BoxWriter& out, const TrackTable& track)
{
    const std::size_t box = out.openFull("stsz", 0, 0);
    // A size other than zero here applies to all samples and no list follows; zero announces one
    // size per sample, so sampleSizes must then hold sampleCount entries.
    out.u32(track.sampleSizes.empty() ? track.constantSampleSize : 0);
    out.u32(std::uint32_t(track.sampleCount));
    for (std::uint32_t size : track.sampleSizes)
        out.u32(size);
    out.close(box);
}

void writeChunkOffsets(BoxWriter& out, const TrackTable& track, std::int64_t shift)
{
    const std::size_t box = out.openFull("co64", 0, 0);
    out.u32(std::uint32_t(track.chunks.size()));
    // Byte 0 of the original file comes right after the start, so with a start of 1200 bytes a
    // chunk at 48 is found at 1248.
    for (const TrackTable::Chunk& chunk : track.chunks)
        out.u64(std::uint64_t(chunk.offset + shift));
    out.close(box);
}

void writeTrack(BoxWriter& out, const TrackTable& track, std::uint32_t id, std::int64_t shift)
{
    const std::size_t trak = out.open("trak");
    writeTrackHeader(out, track, id);
    writeEditList(out, track);
    const std::size_t media = out.open("mdia");
    writeMediaHeader(out, track);
    writeHandler(out, track);
    const std::size_t information = out.open("minf");
    writeMediaInformationHeader(out, track);
    const std::size_t table = out.open("stbl");
    const std::size_t descriptions = out.openFull("stsd", 0, 0);
    out.u32(1);
    // Copied as it is, so sampleEntry must be a complete sample entry with its own size and type.
    out.bytes(track.sampleEntry);
    out.close(descriptions);
    writeTimeToSample(out, track);
    writeCompositionOffsets(out, track);
    writeSyncSamples(out, track);
    writeSampleToChunk(out, track);
    writeSampleSizes(out, track);
    writeChunkOffsets(out, track, shift);
    out.close(table);
    out.close(information);
    out.close(media);
    out.close(trak);
}

std::vector<std::uint8_t> writeStart(const std::vector<TrackTable>& tracks, bool quickTime, std::int64_t fileBytes,
                                     std::int64_t shift)
{
    BoxWriter out;
    writeFileType(out, quickTime);
    const std::size_t movie = out.open("moov");
    writeMovieHeaderBox(out, tracks);
    for (std::size_t i = 0; i < tracks.size(); ++i)
        writeTrack(out, tracks[i], std::uint32_t(i + 1), shift);
    out.close(movie);
    // A 32-bit size of 1 says that the real size follows the type in 64 bits; that size counts
    // this header too.
    out.u32(1);
    out.text("mdat");
    out.u64(std::uint64_t(LargeBoxHeaderBytes + fileBytes));
    return std::move(out.result());
}

}  // namespace

// Both passes must write the same number of bytes, so nothing in writeStart may change its length
// with the shift.
std::vector<std::uint8_t> writeMovieStart(const std::vector<TrackTable>& tracks, bool quickTime, std::int64_t fileBytes)
{
    // 64-bit offsets keep the start's length the same whatever they hold: measure it, then write
    // it with the offsets moved by that length.
    const std::int64_t length = std::int64_t(writeStart(tracks, quickTime, fileBytes, 0).size());
    return writeStart(tracks, quickTime, fileBytes, length);
}

}  // namespace movira
