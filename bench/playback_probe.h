#pragma once

#include <map>
#include <string>
#include <vector>

namespace movira::bench {

struct PlaybackFigures {
    bool ended = false;                     // the end of the file was reported
    double playedSeconds = 0.0;             // wall time from resume to the end report
    double mediaSeconds = 0.0;              // the file's duration as the player reported it
    double cpuSeconds = 0.0;                // CPU time of the player's threads over the same span
    double wakeupsPerSecond = 0.0;          // the player's threads' voluntary context switches per second
    int drawnPictures = 0;                  // pictures drawn over the same span
    int latePictures = 0;                   // of which drawn more than half a frame after they were due
    double firstPictureMs = -1.0;           // resume to the first picture drawn
    double peakResidentMiB = 0.0;           // after playing to the end, since the playback began
    double steadyCpuSeconds = 0.0;          // CPU time from a few seconds in to the end report
    double steadySeconds = 0.0;             // wall time of the same span
    std::vector<double> audioMinusVideoMs;  // sampled once playback is steady
    // Steady playback's voluntary context switches per second, by thread name.
    std::map<std::string, double> steadyWakeupsByThread;
    // With seeks only:
    std::vector<double> seekMs;    // request to the first picture of the new position drawn
    double pausedCpuShare = -1.0;  // share of one core used over 5 s paused
    double pausedWakeupsPerSecond = -1.0;
    std::map<std::string, double> pausedWakeupsByThread;
    double peakResidentAfterSeeksMiB = 0.0;
};

// Plays the file once from start to end headless into an output of width × height; with seeks,
// then plays it again with seeks and a pause. The peak memory is counted from the call on.
PlaybackFigures measurePlayback(const std::string& path, int width, int height, bool withSeeks);

}  // namespace movira::bench
