#pragma once

#include "engine/recovery/trial_decoder.h"
#include "engine/recovery/video_scan.h"

#include <functional>
#include <vector>

namespace movira {

struct GeneratedParameterSets {
    bool found = false;
    ParameterSets sets;
    int trials = 0;      // decoding trials made
    TrialOutcome trial;  // of decoding the pictures with the sets found
};

// Generates H.264 SPS/PPS candidates from the settings encoders commonly use and keeps the first
// that decodes three consecutive pictures of `pictures` (from the first key picture on) cleanly at
// a size of exactly the macroblocks that the key picture's slices code. `stopRequested`, asked
// before each trial, gives up early.
GeneratedParameterSets generateParameterSets(const VideoScan& video,
                                             const std::vector<std::vector<std::uint8_t>>& pictures,
                                             const std::function<bool()>& stopRequested);

}  // namespace movira
