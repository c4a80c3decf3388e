/*
 * Wraps the encoder's send and receive cycle for sound and pictures alike and gathers the packets
 * in an EncodedStream. A caller opens an encoder, sends its frames one by one, then calls a finish
 * function, which drains the delayed packets and records the parameters a muxer needs. After that
 * the encoder takes no more frames.
 */
#include "tools/test_media/encoded_stream.h"

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace movira::test_media {

Status openEncoder(const char* name, const std::function<void(AVCodecContext&)>& configure, EncoderOptions options,
                   CodecContextPtr& encoder)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        return Status::failure(std::string("encoder ") + name + " is not available");
    encoder.reset(avcodec_alloc_context3(codec));
    if (!encoder)
        return Status::failure(std::string("cannot allocate the ") + name + " encoder");
    // The order matters: the context must be complete before the codec is opened, and the private
    // options must be set before then too, as opening reads them.
    configure(*encoder);
    for (const auto& [key, value] : options) {
        // Looks the key up in the codec's own options only, so a general context option belongs in
        // configure; an unknown key is an error.
        Status status = checkAv(av_opt_set(encoder->priv_data, key, value, 0),
                                std::string("setting ") + name + " option " + key);
        if (!status.ok())
            return status;
    }
    return checkAv(avcodec_open2(encoder.get(), codec, nullptr), std::string("opening encoder ") + name);
}

Status allocateAudioFrame(const AVCodecContext& encoder, int samples, FramePtr& frame)
{
    frame.reset(av_frame_alloc());
    if (!frame)
        return Status::failure("cannot allocate an audio frame");
    // Format, sample count and channel layout have to be set before the buffer is requested,
    // because its size is worked out from them.
    frame->format = encoder.sample_fmt;
    frame->sample_rate = encoder.sample_rate;
    frame->nb_samples = samples;
    Status status = checkAv(av_channel_layout_copy(&frame->ch_layout, &encoder.ch_layout), "copying a channel layout");
    if (status.ok())
        status = checkAv(av_frame_get_buffer(frame.get(), 0), "allocating an audio frame");
    return status;
}

Status encodeFrame(AVCodecContext& encoder, const AVFrame* frame, EncodedStream& stream)
{
    Status status = checkAv(avcodec_send_frame(&encoder, frame), "sending a frame to the encoder");
    // One frame may yield no packet, while the encoder still looks ahead, or several, so this
    // reads until the encoder has nothing more to give.
    while (status.ok()) {
        PacketPtr packet(av_packet_alloc());
        if (!packet)
            return Status::failure("cannot allocate a packet");
        int result = avcodec_receive_packet(&encoder, packet.get());
        // Neither is a failure: the first means that the encoder wants another frame, the second
        // that it is fully drained.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        status = checkAv(result, "receiving a packet from the encoder");
        if (status.ok())
            stream.packets.push_back(std::move(packet));
    }
    return status;
}

// Packets with presentation times -1024, 0 and 1024 become 0, 1024 and 2048.
void startAtZero(EncodedStream& stream)
{
    std::int64_t first = INT64_MAX;
    for (const auto& packet : stream.packets)
        if (packet->pts != AV_NOPTS_VALUE)
            first = std::min(first, packet->pts);
    // An empty stream, or one without presentation times, is left as it is.
    if (first == INT64_MAX)
        return;
    for (auto& packet : stream.packets) {
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= first;
        // Decoding times move by the same amount, which keeps their distance to the presentation
        // times; they may still be negative where pictures are reordered.
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= first;
    }
}

Status describeStream(const AVCodecContext& encoder, EncodedStream& stream)
{
    stream.parameters.reset(avcodec_parameters_alloc());
    if (!stream.parameters)
        return Status::failure("cannot allocate codec parameters");
    stream.timeBase = encoder.time_base;
    return checkAv(avcodec_parameters_from_context(stream.parameters.get(), &encoder),
                   "copying the encoder's parameters");
}

Status finishStream(AVCodecContext& encoder, EncodedStream& stream)
{
    // The null frame puts the encoder into draining; without it the packets it still holds back
    // would be lost.
    Status status = encodeFrame(encoder, nullptr, stream);
    return status.ok() ? describeStream(encoder, stream) : status;
}

Status finishVideoStream(AVCodecContext& encoder, EncodedStream& stream)
{
    Status status = finishStream(encoder, stream);
    // Durations count in time base ticks, so 1 is one picture only if the encoder's time base is
    // one over the frame rate. Lengths the encoder has set itself are kept.
    for (auto& packet : stream.packets)
        if (packet->duration == 0)
            packet->duration = 1;
    return status;
}

}  // namespace movira::test_media
