#include "engine/sync/drift_averager.h"

#include <algorithm>
#include <cstdint>

#include "engine/sync/media_clock.h"
#include "engine/sync/sync_state.h"

namespace movira {

void DriftAverager::restart()
{
    primed = false;
    cumulativeDifference = 0.0;
    longAverage = 0.0;
    longSeconds = 0.0;
    stretch = 0.0;
    correcting = false;
}

AudioCorrection DriftAverager::correct(double diff, int n, double frameSeconds)
{
    if (std::isnan(diff) || std::fabs(diff) >= NoSyncThreshold || n <= 0 || frameSeconds <= 0) {
        restart();
        return {n};
    }
    // The first difference after a start or a seek stands for the whole short average, so that a
    // large offset is jumped at once instead of after the average has filled.
    cumulativeDifference = primed ? diff + coefficient * cumulativeDifference : diff / (1.0 - coefficient);
    primed = true;
    const double average = cumulativeDifference * (1.0 - coefficient);
    if (std::fabs(average) > JumpThreshold) {
        // Audio ahead of the master (average > 0) waits in silence; audio behind leaves frames out.
        const auto frames = static_cast<int>(std::lround(average / frameSeconds));
        if (frames != 0) {
            restart();
            return {n, -frames};
        }
    }
    longSeconds = std::min(longSeconds + frameSeconds, LongAverageSeconds);
    longAverage += (diff - longAverage) * std::min(1.0, frameSeconds / longSeconds);
    // A correction starts only once the long average has seen a whole window: the first
    // differences after a start or a seek are as jittery as any.
    if (longSeconds >= LongAverageSeconds && std::fabs(longAverage) > SteadyBand)
        correcting = true;
    else if (std::fabs(longAverage) < DoneBand)
        correcting = false;
    // Audio ahead (longAverage > 0) is lengthened, so that the master catches up.
    const double target = correcting ? std::clamp(longAverage / CorrectionSeconds, -MostStretch, MostStretch) : 0.0;
    const double most = StretchChangePerSecond * frameSeconds;
    stretch += std::clamp(target - stretch, -most, most);
    const int64_t wanted = n + std::llrint(stretch * n);
    const int64_t least = std::llround(n * (1.0 - MostStretch));
    const int64_t longest = std::llround(n * (1.0 + MostStretch));
    return {static_cast<int>(std::clamp(wanted, least, longest))};
}

AudioCorrection audioCorrection(SyncState& sync, int n, double frameSeconds)
{
    if (sync.masterType() == SyncMaster::Audio)
        return {n};
    DriftAverager* averager = sync.averager.load();
    if (!averager)
        return {n};
    return averager->correct(sync.audioMinusMaster(), n, frameSeconds);
}

}  // namespace movira
