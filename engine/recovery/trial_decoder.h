#pragma once

#include "engine/recovery/byte_source.h"
#include "engine/recovery/video_scan.h"

#include <cstdint>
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

// Decodes `pictures` with a decoder configured by `configuration` (avcC or hvcC), errors not
// concealed, until `wanted` pictures came out or one failed.
TrialOutcome decodeTrial(VideoCodec codec, const std::vector<std::uint8_t>& configuration,
                         const std::vector<std::vector<std::uint8_t>>& pictures, int wanted);

}  // namespace movira
