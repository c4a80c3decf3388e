#pragma once

#include <string>
#include <vector>

namespace movira::bench {

struct PlaybackFigures {
    bool ended = false;           // the end of the file was reported
    double playedSeconds = 0.0;   // wall time from resume to the end report
    double cpuSeconds = 0.0;      // CPU time of the player's threads over the same span
    double firstPictureMs = -1.0; // resume to the first picture on screen
    double peakResidentMiB = 0.0;
    std::vector<double> audioMinusVideoMs;  // sampled once playback is steady
    std::vector<double> seekMs;             // request to the first picture of the new position
};

// Plays the file once from start to end headless into an output of width × height, then plays it
// again with seeks.
PlaybackFigures measurePlayback(const std::string& path, int width, int height);

}  // namespace movira::bench
