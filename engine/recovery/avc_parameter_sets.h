#pragma once

#include "engine/recovery/video_scan.h"

namespace movira {

// A picture's size in samples.
struct PictureSize {
    int width = 0;
    int height = 0;
};

// The macroblocks (of 16 samples) that cover `samples`.
inline int macroblocks(int samples)
{
    return (samples + 15) / 16;
}

// One candidate set of H.264 encoder settings: what its SPS and PPS say.
struct AvcSettings {
    PictureSize size{};
    bool cabac = true;
    bool transform8x8 = true;  // High profile with the 8x8 transform, else Main profile
    int log2FrameNumber = 4;
    int orderType = 0;
    int log2OrderCount = 6;
    bool weightedPrediction = true;
    int weightedBiprediction = 2;
    int pictureParameterSetId = 0;
    int pictureQp = 26;
    bool deblockingControl = true;
};

// The SPS (id 0) and PPS that state `settings`, 8-bit 4:2:0 progressive pictures of up to four
// reference frames, reordered by up to four.
ParameterSets avcParameterSets(const AvcSettings& settings);

}  // namespace movira
