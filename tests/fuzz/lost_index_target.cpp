/*
 * Runs the recovery of a movie file without an index on each input. The input is placed behind a
 * fixed box, and once a layout is found its media range is scanned for pictures, first as H.264
 * and then as H.265. Each scan's pictures are put in display order and written as a movie header,
 * and its gaps go to the sound scan. The results are dropped: the target only has to get through.
 */
#include "engine/core/av_headers.h"
#include "engine/recovery/audio_scan.h"
#include "engine/recovery/box_layout.h"
#include "engine/recovery/movie_header.h"
#include "engine/recovery/picture_order.h"
#include "engine/recovery/reference_recording.h"
#include "engine/recovery/sample_entries.h"
#include "engine/recovery/video_scan.h"
#include "tests/fuzz/fuzz_targets.h"

#include <algorithm>
#include <array>
#include <vector>

namespace movira::fuzz {
namespace {

// An `ftyp` box as cameras write it; the input follows it.
constexpr std::array<std::uint8_t, 16> FileType{0, 0, 0, 16, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0};
// Enough gaps to reach the sound decoder in every way, few enough to try many inputs a minute.
constexpr std::size_t GapLimit = 64;

// Makes each picture a chunk of its own with one sample, so that its file offset is stored
// directly. A timescale of 30 with a duration of 1 gives 30 pictures a second.
TrackTable tableOf(const VideoScan& video, const std::vector<std::int32_t>& shifts)
{
    TrackTable track;
    track.timescale = 30;
    track.sampleDuration = 1;
    track.sampleCount = video.pictures.size();
    for (std::size_t i = 0; i < video.pictures.size(); ++i) {
        track.chunks.push_back({video.pictures[i].offset, 1});
        track.sampleSizes.push_back(std::uint32_t(video.pictures[i].size));
        track.compositionOffsets.push_back(i < shifts.size() ? shifts[i] : 0);
        // Key samples are numbered from 1, so a key picture at index 0 is stored as 1.
        if (video.pictures[i].key)
            track.keySamples.push_back(std::uint32_t(i + 1));
    }
    track.sampleEntry = videoSampleEntry(video.codec, decoderConfiguration(video.codec, video.inBand, 4), 16, 16);
    return track;
}

}  // namespace

int lostIndexScan(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    std::vector<std::uint8_t> file(FileType.begin(), FileType.end());
    file.insert(file.end(), data, data + size);
    MemoryBytes bytes(file.data(), file.size());

    // The input's start read as a reference's decoder configuration.
    ParameterSets sets;
    int lengthBytes = 4;
    // Both codecs read the same bytes into the same sets, so the second starts from what the first
    // left there.
    for (VideoCodec codec : {VideoCodec::H264, VideoCodec::H265})
        parseDecoderConfiguration(codec, {data, std::min<std::size_t>(size, 256)}, sets, lengthBytes);

    const std::optional<LostIndexLayout> layout = findLostIndexLayout(bytes);
    if (!layout)
        return 0;
    const ByteRange media{layout->dataStart, layout->dataEnd};
    for (VideoCodec codec : {VideoCodec::H264, VideoCodec::H265}) {
        // The parity of the input's size picks between 2 and 4, so one byte more or less reaches
        // the other: 100 bytes give 4, 101 give 2.
        VideoScan video = scanVideo(bytes, media, {codec, size % 2 ? 2 : 4, nullptr, {}, {}});
        const std::vector<std::int32_t> shifts = displayShifts(bytes, video, video.inBand);
        writeMovieStart({tableOf(video, shifts)}, false, bytes.size());
        // The minimum makes this only ever shorten the list: 10 gaps stay 10, 500 become 64.
        video.gaps.resize(std::min(video.gaps.size(), GapLimit));
        scanAudio(bytes, video.gaps, guessedAacFormats().front());
    }
    return 0;
}

}  // namespace movira::fuzz
