#pragma once

extern "C" {
#include <libavcodec/defs.h>
}

namespace movira {

class PlaybackState;
class VideoPipeline;
class VideoSink;

// Body of the video decoder thread: decodes the video queue's packets and queues every picture in
// the pipeline's ring through the sink, until the queue is aborted. Ends at once without a video
// stream. Empty packets drain the decoder; it keeps taking them (and drops them) once drained.
void runVideoDecoder(PlaybackState& state, VideoPipeline& pipeline, VideoSink& sink);

// Once the picture ring is full, the decoder rests until only this many pictures are
// left, and then decodes several in a row: its reference pictures and tables stay in the cache,
// and at 1080p25 it wakes 6 times a second instead of 25. The pictures left cover
// the slowest packet decoded so far (a key frame) and one picture more; without a known picture
// duration, or when that would leave no room for a burst, it refills at once.
int pictureRefillMark(double slowestDecodeSeconds, double pictureSeconds);

// Which pictures the decoder leaves the loop filter out of when pictures `pictureHeight` rows high
// are shown `shownHeight` rows high: shrunk to a third or less, the non-reference ones, whose
// filtered block edges the shrink averages away and from which no later picture is predicted;
// otherwise none.
AVDiscard loopFilterSkip(int shownHeight, int pictureHeight);

}  // namespace movira
