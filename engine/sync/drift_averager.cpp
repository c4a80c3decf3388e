#include "engine/sync/drift_averager.h"

#include <algorithm>
#include <cstdint>

#include "engine/sync/media_clock.h"
#include "engine/sync/sync_state.h"

namespace movira {

AudioCorrection DriftAverager::correct(double diff, int n, double frameSeconds)
{
    if (std::isnan(diff) || std::fabs(diff) >= NoSyncThreshold) {
        primed = false;
        cumulativeDifference = 0.0;
        return {n};
    }
    // The first difference after a start or a seek stands for the whole average, so that the
    // correction starts at once instead of after the average has filled.
    cumulativeDifference = primed ? diff + coefficient * cumulativeDifference : diff / (1.0 - coefficient);
    primed = true;
    const double average = cumulativeDifference * (1.0 - coefficient);
    if (std::fabs(average) > JumpThreshold && frameSeconds > 0) {
        // Audio ahead of the master (average > 0) waits in silence; audio behind leaves frames out.
        const auto frames = static_cast<int>(std::lround(average / frameSeconds));
        if (frames != 0) {
            primed = false;
            cumulativeDifference = 0.0;
            return {n, -frames};
        }
    }
    if (std::fabs(average) < SteadyBand)
        return {n};
    // A frame of n samples lasting d seconds, stretched by k samples, moves the audio by k / n × d:
    // k = average × n / CorrectionSeconds removes the average over CorrectionSeconds.
    const int64_t wanted = n + std::llrint(average * n / CorrectionSeconds);
    const int64_t least = int64_t{n} * (100 - MostStretchPercent) / 100;
    const int64_t most = int64_t{n} * (100 + MostStretchPercent) / 100;
    return {static_cast<int>(std::clamp(wanted, least, most))};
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
