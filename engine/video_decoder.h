#pragma once

namespace movira {

class PlaybackState;
class VideoPipeline;
class VideoSink;

// Body of the video decoder thread: decodes the video queue's packets and queues every picture in
// the pipeline's ring through the sink, until the queue is aborted. Ends at once without a video
// stream. Empty packets drain the decoder; it keeps taking them (and drops them) once drained.
void runVideoDecoder(PlaybackState& state, VideoPipeline& pipeline, VideoSink& sink);

}  // namespace movira
