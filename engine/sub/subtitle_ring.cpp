/*
 * Works out when a subtitle is on screen and removes those whose time is over. Expiry goes from
 * the oldest slot onwards and stops at the first one still valid, so later slots wait behind it.
 */
#include "engine/sub/subtitle_ring.h"

#include "engine/core/playback_state.h"

namespace movira {

double subtitleStartTime(const SubtitleSlot& slot)
{
    return slot.pts + double(float(slot.subtitle.start_display_time) / 1000.0f);
}

double subtitleEndTime(const SubtitleSlot& slot)
{
    return slot.pts + double(float(slot.subtitle.end_display_time) / 1000.0f);
}

void expireSubtitles(const PlaybackState& state, SubtitleRing& ring, double videoTime)
{
    while (ring.count() > 0) {
        SubtitleSlot& current = ring.currentSlot();
        const SubtitleSlot* next = ring.count() > 1 ? &ring.nextSlot() : nullptr;
        const bool expired = current.serial != state.subtitleQueue.serial() || videoTime > subtitleEndTime(current) ||
                             (next && videoTime > subtitleStartTime(*next));
        if (!expired)
            return;
        // The bitmap is freed while the slot is still current, because advancing moves the ring on
        // to the next one.
        avsubtitle_free(&current.subtitle);
        ring.advance();
    }
}

}  // namespace movira
