#pragma once

#include "engine/sub/subtitle_ring.h"

namespace movira {

class PlaybackState;

// Body of the subtitle decoder thread: decodes the subtitle queue's packets into the ring until the
// queue is aborted. Without a ring (no subtitle stream) it only waits on the queue. Subtitles of a
// file whose pictures never move (no video, or only a cover picture) are decoded and dropped at
// once: nothing would show them or let them expire, and a full ring would stop the queue from
// draining, so the end of the file would never be reached.
void runSubtitleDecoder(PlaybackState& state, SubtitleRing* ring);

}  // namespace movira
