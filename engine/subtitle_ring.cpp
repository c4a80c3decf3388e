/*
 * Computes the display times of subtitles and drops finished ones from the front of the ring,
 * measured against the video clock's last stored value. The loop ends at the first subtitle that
 * is still due.
 */
#include "engine/subtitle_ring.h"

#include "engine/playback_state.h"
#include "engine/sync_state.h"

namespace movira {

double subtitleStartTime(const SubtitleSlot& slot)
{
    return slot.pts + double(float(slot.subtitle.start_display_time) / 1000.0f);
}

double subtitleEndTime(const SubtitleSlot& slot)
{
    return slot.pts + double(float(slot.subtitle.end_display_time) / 1000.0f);
}

void expireSubtitles(const PlaybackState& state, SubtitleRing& ring, const SyncState& sync)
{
    while (ring.count() > 0) {
        SubtitleSlot& current = ring.currentSlot();
        const SubtitleSlot* next = ring.count() > 1 ? &ring.nextSlot() : nullptr;
        // This is the stored pts, not a running time. If it is NaN, both time comparisons are
        // false and only a changed serial can expire a subtitle.
        const double videoPts = sync.videoClock.pts();
        const bool expired = current.serial != state.subtitleQueue.serial() ||
                             videoPts > subtitleEndTime(current) ||
                             (next && videoPts > subtitleStartTime(*next));
        if (!expired)
            return;
        avsubtitle_free(&current.subtitle);
        ring.advance();
    }
}

}  // namespace movira
