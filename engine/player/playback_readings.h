#pragma once

#include "engine/sync/media_clock.h"

namespace movira {

// What the open file's playback shows at one moment, gathered for inspection (tests, benchmarks,
// diagnostics) without holding up an engine thread. Clock values are in the stream's own seconds;
// startTime is the input's start, the zero of the position reports. NaN where a value is unknown.
struct PlaybackReadings {
    double startTime = 0.0;
    // Each clock's running value (its stored one while paused) and the value its last update
    // stored, not extrapolated.
    double audioClock = UnknownTime;
    double audioClockPts = UnknownTime;
    double videoClock = UnknownTime;
    double videoClockPts = UnknownTime;
    double masterClock = UnknownTime;
    // The serial of the packets the video clock was last set from.
    int videoClockSerial = -1;
    bool audioClockPaused = false;
    bool videoClockPaused = false;
    bool externalClockPaused = false;
    // The reader has paused the input to follow the user's pause.
    bool inputPaused = false;
    // The video queue's serial: each seek and each replay starts a new one.
    int videoQueueSerial = -1;
    // A picture pipeline runs: it has drawn picturesDrawn pictures, picturesLate of them more than
    // half a frame after they were due, the last of serial drawnSerial.
    bool picturePipeline = false;
    int picturesDrawn = 0;
    int picturesLate = 0;
    int drawnSerial = -1;
    // The sample ring's write index: above 0 once the waveform was given played samples.
    int waveformWriteIndex = 0;
    // A drift averager corrects the audio, and it does so against this playback's clocks.
    bool audioCorrected = false;
    bool audioCorrectedAgainstTheseClocks = false;
};

}  // namespace movira
