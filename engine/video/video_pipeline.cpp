/*
 * Keeps the pointers between the timing record and the sync state from dangling, whichever of the
 * two goes first.
 */
#include "engine/video/video_pipeline.h"

#include "engine/sync/sync_state.h"

namespace movira {

void VideoPipeline::link(PlaybackState& playbackState, SyncState& syncState)
{
    unlink();
    state = &playbackState;
    sync = &syncState;
    sync->frameTiming = &timing;
    timing.syncState = sync;
}

void VideoPipeline::forgetLinks()
{
    timing.syncState = nullptr;
    sync = nullptr;
    state = nullptr;
}

void VideoPipeline::unlink()
{
    // Another pipeline may have linked itself since, and its pointer must stay.
    if (sync && sync->frameTiming == &timing)
        sync->frameTiming = nullptr;
    timing.syncState = nullptr;
    sync = nullptr;
}

}  // namespace movira
