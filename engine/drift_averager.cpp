/*
 * Stretches or shrinks audio frames to pull the sound towards the master clock. A decaying sum of
 * the differences decides whether to correct; the latest difference alone sets by how much.
 */
#include "engine/drift_averager.h"

#include <algorithm>

#include "engine/media_clock.h"
#include "engine/sync_state.h"

namespace movira {

int DriftAverager::wantedCount(double diff, int n, int sourceRate)
{
    if (std::isnan(diff) || std::fabs(diff) >= NoSyncThreshold) {
        cumulativeDifference = 0.0;
        count = 0;
        return n;
    }
    cumulativeDifference = diff + coefficient * cumulativeDifference;
    if (count < SettleCount) {
        ++count;
        return n;
    }
    const double average = cumulativeDifference * (1.0 - coefficient);
    if (std::fabs(average) < threshold)
        return n;
    // At 48000 Hz, 1024 samples that are 0.01 s ahead want 1504, which the 10% bounds (921 to
    // 1126) cut to 1126.
    const int wanted = n + static_cast<int>(diff * sourceRate);
    const int least = n * 90 / 100;
    const int most = n * 110 / 100;
    return std::min(std::max(wanted, least), most);
}

int wantedSampleCount(SyncState& sync, int n, int sourceRate)
{
    if (sync.masterType() == SyncMaster::Audio)
        return n;
    DriftAverager* averager = sync.averager.load();
    if (!averager)
        return n;
    return averager->wantedCount(sync.audioMinusMaster(), n, sourceRate);
}

}  // namespace movira
