#pragma once

#include <cstdint>
#include <vector>

namespace movira {

// One rebuilt track's sample table, its chunks at offsets of the original file.
struct TrackTable {
    bool video = true;
    std::vector<std::uint8_t> sampleEntry;
    std::uint32_t timescale = 0;
    int width = 0;
    int height = 0;
    struct Chunk {
        std::int64_t offset = 0;
        std::uint32_t samples = 0;
    };
    std::vector<Chunk> chunks;
    // Per sample; empty when every sample has constantSampleSize bytes.
    std::vector<std::uint32_t> sampleSizes;
    std::uint32_t constantSampleSize = 0;
    std::uint32_t sampleDuration = 0;  // every sample lasts this long in the timescale
    std::uint64_t sampleCount = 0;
    // Per sample: presentation minus decoding time; empty when they are equal.
    std::vector<std::int32_t> compositionOffsets;
    // 1-based numbers of the key samples; empty when every sample is one.
    std::vector<std::uint32_t> keySamples;
    // Media time that the presentation starts at (the composition delay of reordered pictures).
    std::int64_t presentationStart = 0;

    std::uint64_t mediaDuration() const { return sampleCount * sampleDuration; }
};

// The virtual start of the rebuilt file: `ftyp`, the rebuilt `moov`, and a 64-bit `mdat` header
// whose contents are the original file's `fileBytes` bytes, which follow it. The tracks' chunk
// offsets are those of the original file; they are moved by the length of this start.
std::vector<std::uint8_t> writeMovieStart(const std::vector<TrackTable>& tracks, bool quickTime,
                                          std::int64_t fileBytes);

}  // namespace movira
