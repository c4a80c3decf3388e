#pragma once

#include <cmath>

namespace movira {

class SyncState;

// Averages the audio-minus-master clock difference over the last frames, so that the audio
// output corrects only a lasting drift, not the jitter of single callbacks.
struct DriftAverager {
    static constexpr int SettleCount = 20;

    double cumulativeDifference = 0.0;
    double coefficient = std::exp(std::log(0.01) / SettleCount);
    double threshold = 0.0;  // seconds; smaller averages are left alone
    int count = 0;
    SyncState* syncState = nullptr;  // not owned; its averager link points back here

    // The sample count a frame of n samples should be played as, given the current
    // audio-minus-master difference diff (seconds, NaN when unknown).
    int wantedCount(double diff, int n, int sourceRate);
};

// The sample count a decoded frame of n samples should become so that the audio follows the
// master clock; n itself when the audio is the master or nothing can be said yet.
int wantedSampleCount(SyncState& sync, int n, int sourceRate);

}  // namespace movira
