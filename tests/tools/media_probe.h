#pragma once

#include <functional>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace movira::test {

struct InputDeleter {
  void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};
struct DecoderDeleter {
  void operator()(AVCodecContext* decoder) const { avcodec_free_context(&decoder); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using DecoderPtr = std::unique_ptr<AVCodecContext, DecoderDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Opens a media file and reads its stream information; null when either fails.
InputPtr openMedia(const std::string& path);

// The index of the first stream of the type (attached pictures counted apart), or -1.
int findStream(const AVFormatContext& input, AVMediaType type, bool attachedPicture = false);

// Opens a decoder for the stream; null when there is none.
DecoderPtr openDecoder(const AVStream& stream);

// Decodes every audio or video frame of one stream to the end of the file.
void decodeFrames(AVFormatContext& input, int streamIndex, const std::function<void(const AVFrame&)>& onFrame);

}  // namespace movira::test
