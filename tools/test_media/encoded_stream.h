#pragma once

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "tools/test_media/output_handles.h"
#include "tools/test_media/status.h"

namespace movira::test_media {

// One encoded elementary stream held in memory, so the same packets can go into several containers.
struct EncodedStream {
    CodecParametersPtr parameters;
    AVRational timeBase{1, 1};
    bool attachedPicture = false;
    std::vector<PacketPtr> packets;
};

using EncoderOptions = std::initializer_list<std::pair<const char*, const char*>>;

// Opens the named encoder after `configure` has filled in its context; `options` are the
// encoder's private options (x264's preset and the like).
Status openEncoder(const char* name, const std::function<void(AVCodecContext&)>& configure, EncoderOptions options,
                   CodecContextPtr& encoder);

// A writable frame of `samples` samples in the open audio encoder's format, rate and channel layout.
Status allocateAudioFrame(const AVCodecContext& encoder, int samples, FramePtr& frame);

// Sends one frame (null to drain the encoder) and keeps every packet it hands back.
Status encodeFrame(AVCodecContext& encoder, const AVFrame* frame, EncodedStream& stream);

// Shifts every timestamp so the earliest presentation time is zero (drops an encoder's
// negative priming offset).
void startAtZero(EncodedStream& stream);

// Records the open encoder's parameters and time base as the stream's.
Status describeStream(const AVCodecContext& encoder, EncodedStream& stream);

// Drains the encoder into the stream and describes it.
Status finishStream(AVCodecContext& encoder, EncodedStream& stream);

// Finishes a video stream as finishStream does, and gives every picture one frame's length: the
// muxers need it to give the last picture its length.
Status finishVideoStream(AVCodecContext& encoder, EncodedStream& stream);

}  // namespace movira::test_media
