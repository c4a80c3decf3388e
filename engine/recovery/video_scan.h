#pragma once

#include "engine/recovery/byte_source.h"
#include "engine/recovery/nal_syntax.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace movira {

// A stretch of bytes of the scanned file.
struct ByteRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t size() const { return end - start; }
};

// One picture as the media data holds it: its NAL units with their length fields, back to back.
struct AccessUnit {
    std::int64_t offset = 0;
    std::int64_t size = 0;
    std::int64_t firstSlice = 0;  // where the unit of its first slice begins (its length field)
    bool key = false;
};

// The parameter sets of a stream, each kind by its id, as NAL units without length fields.
struct ParameterSets {
    std::map<int, std::vector<std::uint8_t>> video;     // VPS (H.265 only)
    std::map<int, std::vector<std::uint8_t>> sequence;  // SPS
    std::map<int, std::vector<std::uint8_t>> picture;   // PPS
    bool empty() const { return sequence.empty() || picture.empty(); }
};

struct VideoScan {
    VideoCodec codec = VideoCodec::H264;
    int lengthBytes = 4;
    std::vector<AccessUnit> pictures;
    // What lies between the video chunks, in file order: audio, padding, foreign clusters.
    std::vector<ByteRange> gaps;
    ParameterSets inBand;
    std::int64_t videoBytes = 0;
};

struct VideoScanOptions {
    VideoCodec codec = VideoCodec::H264;
    int lengthBytes = 4;                   // 1, 2 or 4
    const ParameterSets* known = nullptr;  // a reference's, to judge slice headers by
    std::function<bool()> stopRequested;   // asked now and then; true ends the walk early
    // Whether what begins at an offset is what follows a video chunk (the sound's next frame).
    // A unit found by resynchronising that no second unit follows is believed when this says
    // yes; without it, when it is no larger than the largest slice found so far.
    std::function<bool(std::int64_t)> followsVideo;
};

// Walks the length-prefixed NAL units of the media data in `range`, resynchronising past whatever
// is not video. Reads only inside `range`; every step moves forward, so a damaged length never
// makes the walk loop.
VideoScan scanVideo(ByteSource& file, ByteRange range, const VideoScanOptions& options);

// Which codec the media data in `range` holds, judged from its first megabytes.
VideoCodec guessVideoCodec(ByteSource& file, ByteRange range, int lengthBytes);

}  // namespace movira
