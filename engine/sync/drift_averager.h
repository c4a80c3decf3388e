#pragma once

#include <cmath>

namespace movira {

class SyncState;

// What to do with one decoded audio frame so that the audio follows the master clock.
struct AudioCorrection {
    // The sample count the frame is to be played as: a stretch of at most 1 %.
    int wanted;
    // Whole frames to leave out after this one (> 0, the audio is behind) or of silence to play
    // after it (< 0, the audio is ahead): an offset too large to be stretched away unheard.
    int jumpFrames = 0;
};

// Averages the audio-minus-master clock difference over the last frames. A small average is
// corrected by stretching or shrinking frames by at most 1 %, which nobody hears in speech or
// music; an average inside the steady band is left alone, so that a steady tone keeps its pitch;
// one beyond the jump threshold is corrected at once by whole frames.
struct DriftAverager {
    // The average forgets a difference to 1 % over this many frames.
    static constexpr int SettleCount = 20;
    // A lasting difference is removed over about this many seconds of audio, at most 1 % of any
    // one frame.
    static constexpr double CorrectionSeconds = 2.0;
    static constexpr int MostStretchPercent = 1;
    // Seconds: differences this small are the jitter of callbacks and picture draws.
    static constexpr double SteadyBand = 0.010;
    // Seconds: a difference beyond this is audible if stretched away; it is jumped instead.
    static constexpr double JumpThreshold = 0.080;

    double cumulativeDifference = 0.0;
    double coefficient = std::exp(std::log(0.01) / SettleCount);
    // The average holds a difference; an unknown or huge difference (a seek, a stall) or a jump
    // clears it and the next known one starts it afresh.
    bool primed = false;
    SyncState* syncState = nullptr;  // not owned; its averager link points back here

    // The correction for a frame of n samples lasting `frameSeconds`, given the current
    // audio-minus-master difference diff (seconds, NaN when unknown).
    AudioCorrection correct(double diff, int n, double frameSeconds);
    // The sample count alone.
    int wantedCount(double diff, int n) { return correct(diff, n, 0.0).wanted; }
};

// The correction for a decoded frame of n samples lasting `frameSeconds` so that the audio
// follows the master clock; n and no jump when the audio is the master or nothing can be said yet.
AudioCorrection audioCorrection(SyncState& sync, int n, double frameSeconds);

}  // namespace movira
