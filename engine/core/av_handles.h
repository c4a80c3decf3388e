#pragma once

#include "engine/core/av_headers.h"

#include <memory>

namespace movira {

// What an input that reads through I/O of its own (a rebuilt index over the file's bytes) keeps
// alive: set as the input's `opaque`, released after the input is closed.
class InputSource {
public:
    virtual ~InputSource() = default;
};

struct FormatContextClose {
    void operator()(AVFormatContext* input) const
    {
        InputSource* source = static_cast<InputSource*>(input->opaque);
        avformat_close_input(&input);
        delete source;
    }
};

struct CodecContextFree {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// An opened input: closed with avformat_close_input.
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextClose>;
// A codec context of our own, one per opened stream.
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

}  // namespace movira
