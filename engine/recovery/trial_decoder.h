#pragma once

#include "engine/core/av_handles.h"
#include "engine/recovery/byte_source.h"
#include "engine/recovery/video_scan.h"

#include <cstdint>
#include <span>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

namespace movira {

// What decoding the first pictures with a set of parameter sets showed.
struct TrialOutcome {
    int cleanPictures = 0;  // pictures decoded without an error, before the first error
    int width = 0;
    int height = 0;
    AVRational frameRate{0, 1};  // from the stream's timing information; 0 when it states none
};

// The first `count` pictures from the first key picture on, each as the bytes of its units.
std::vector<std::vector<std::uint8_t>> firstPictures(ByteSource& file, const VideoScan& video, int count);

// Decodes `pictures` with a new decoder configured by `configuration` (avcC or hvcC) until
// `wanted` pictures came out or one failed: an error ends the trial, and a picture whose slices
// missed macroblocks comes out marked.
TrialOutcome decodeTrial(VideoCodec codec, const std::vector<std::uint8_t>& configuration,
                         const std::vector<std::vector<std::uint8_t>>& pictures, int wanted);

// A picture's slices, as NAL units without length fields.
using SliceUnits = std::vector<std::span<const std::uint8_t>>;

// One H.264 decoder kept open for many quick trials: each sends its parameter sets in band before
// the first picture's slices, and the decoder is flushed after it. Only errors count: nothing is
// concealed or marked, so slices that end before the picture does pass. An error rules the sets
// out for these slices; its absence says only that they decode as far as they go.
class QuickTrialDecoder {
public:
    explicit QuickTrialDecoder(int lengthBytes);
    // Whether `pictures`, one after the other, decode without an error after `sets`.
    bool decodesWithoutError(const ParameterSets& sets, const std::vector<SliceUnits>& pictures);

private:
    bool send(const SliceUnits& units);

    int lengthBytes_;
    CodecContextPtr context_;
    PacketPtr packet_;
};

}  // namespace movira
