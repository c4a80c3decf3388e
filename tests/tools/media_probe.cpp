/*
 * Opens media through FFmpeg for the tests, picks a stream and hands its decoded frames to a
 * callback. A caller passes the input from openMedia to findStream and then, with an index that is
 * not -1, to decodeFrames, which opens its own decoder. Reading consumes the input, so decoding a
 * second stream needs a seek or a fresh open.
 */
#include "tests/tools/media_probe.h"

#include "engine/core/cover_picture.h"

namespace movira::test {
namespace {

void receiveFrames(AVCodecContext& decoder, AVFrame& frame, const std::function<void(const AVFrame&)>& onFrame)
{
    // Stops when the decoder wants another packet, is fully drained or fails; the callback must
    // copy or reference what it keeps, since the frame is unreferenced right after it.
    while (avcodec_receive_frame(&decoder, &frame) >= 0) {
        onFrame(frame);
        av_frame_unref(&frame);
    }
}

}  // namespace

CodecContextPtr openDecoder(const AVStream& stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!codec || !decoder || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

FormatContextPtr openMedia(const std::string& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    FormatContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return nullptr;
    return input;
}

int findStream(const AVFormatContext& input, AVMediaType type, bool attachedPicture)
{
    for (unsigned index = 0; index < input.nb_streams; ++index) {
        const AVStream& stream = *input.streams[index];
        bool isPicture = isCoverPicture(&stream);
        if (stream.codecpar->codec_type == type && isPicture == attachedPicture)
            return static_cast<int>(index);
    }
    return -1;
}

void decodeFrames(AVFormatContext& input, int streamIndex, const std::function<void(const AVFrame&)>& onFrame)
{
    auto decoder = openDecoder(*input.streams[streamIndex]);
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!decoder || !frame || !packet)
        return;
    while (av_read_frame(&input, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            receiveFrames(*decoder, *frame, onFrame);
        av_packet_unref(packet.get());
    }
    // A null packet starts draining, which brings out the frames the decoder still holds back for
    // reordering or delay.
    avcodec_send_packet(decoder.get(), nullptr);
    receiveFrames(*decoder, *frame, onFrame);
}

}  // namespace movira::test
