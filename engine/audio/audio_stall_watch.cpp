/*
 * Restarts a timer whenever a callback, pause, abort or empty queue explains the wait, and reports
 * a stall once it expires.
 */
#include "engine/audio/audio_stall_watch.h"

#include "engine/core/playback_state.h"

namespace movira {

bool AudioStallWatch::stalled(const PlaybackState& playback, int64_t now)
{
    const int64_t callback = playback.callbackTime;
    const PacketFifo& queue = playback.audioQueue;
    // A zero lastProgress_ marks the first call, which only starts the timer.
    if (lastProgress_ == 0 || callback != lastCallback_ || playback.paused || queue.isAborted() ||
        queue.byteSize() == 0) {
        lastCallback_ = callback;
        lastProgress_ = now;
        return false;
    }
    return now - lastProgress_ > StallMicroseconds;
}

}  // namespace movira
