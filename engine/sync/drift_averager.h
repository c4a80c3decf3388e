#pragma once

#include <cmath>

namespace movira {

class SyncState;

// Averages the audio-minus-master clock difference over the last frames and stretches or shrinks
// each audio frame in proportion to the average, so that the audio follows the master clock
// closely while the jitter of single callbacks is smoothed away.
struct DriftAverager {
    // The average forgets a difference to 1 % over this many frames.
    static constexpr int SettleCount = 20;
    // A lasting difference is removed over about this many seconds of audio; at most 10 % of any
    // one frame is added or removed.
    static constexpr double CorrectionSeconds = 0.5;

    double cumulativeDifference = 0.0;
    double coefficient = std::exp(std::log(0.01) / SettleCount);
    // The average holds a difference; an unknown or huge difference (a seek, a stall) clears it and
    // the next known one starts it afresh.
    bool primed = false;
    SyncState* syncState = nullptr;  // not owned; its averager link points back here

    // The sample count a frame of n samples should be played as, given the current
    // audio-minus-master difference diff (seconds, NaN when unknown).
    int wantedCount(double diff, int n);
};

// The sample count a decoded frame of n samples should become so that the audio follows the
// master clock; n itself when the audio is the master or nothing can be said yet.
int wantedSampleCount(SyncState& sync, int n);

}  // namespace movira
