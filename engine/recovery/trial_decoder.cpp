#include "engine/recovery/trial_decoder.h"

#include "engine/recovery/sample_entries.h"

#include <algorithm>

namespace movira {
namespace {

// A picture larger than this is a damaged unit's claim, not a key frame.
constexpr std::int64_t LargestTrialPicture = 32 << 20;

// Opens a decoder for trials; `conceal` lets it conceal the macroblocks that the slices missed,
// which marks the picture.
CodecContextPtr openTrialDecoder(VideoCodec codec, const std::vector<std::uint8_t>& configuration, bool conceal)
{
    const AVCodec* decoder = avcodec_find_decoder(codec == VideoCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
    CodecContextPtr context(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!context)
        return nullptr;
    context->extradata = static_cast<std::uint8_t*>(av_mallocz(configuration.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata)
        return nullptr;
    std::copy(configuration.begin(), configuration.end(), context->extradata);
    context->extradata_size = int(configuration.size());
    context->thread_count = 1;
    // Trials fail by design; their complaints are no news for the log.
    context->log_level_offset = AV_LOG_TRACE;
    // An error ends the trial instead of being concealed.
    context->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER;
    context->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
    // The loop filter only smooths pictures: without it every trial costs less, and fails alike.
    context->skip_loop_filter = AVDISCARD_ALL;
    // Only whether concealment was needed counts, not how smooth it makes the picture.
    context->error_concealment = conceal ? FF_EC_GUESS_MVS : 0;
    if (avcodec_open2(context.get(), decoder, nullptr) < 0)
        return nullptr;
    return context;
}

bool isClean(const AVFrame& frame)
{
    return frame.decode_error_flags == 0 && !(frame.flags & AV_FRAME_FLAG_CORRUPT);
}

}  // namespace

std::vector<std::vector<std::uint8_t>> firstPictures(ByteSource& file, const VideoScan& video, int count)
{
    std::vector<std::vector<std::uint8_t>> pictures;
    const auto key = std::find_if(video.pictures.begin(), video.pictures.end(),
                                  [](const AccessUnit& unit) { return unit.key; });
    for (auto unit = key; unit != video.pictures.end() && int(pictures.size()) < count; ++unit)
        if (unit->size <= LargestTrialPicture)
            pictures.push_back(file.bytes(unit->offset, std::size_t(unit->size)));
    return pictures;
}

TrialOutcome decodeTrial(VideoCodec codec, const std::vector<std::uint8_t>& configuration,
                         const std::vector<std::vector<std::uint8_t>>& pictures, int wanted)
{
    TrialOutcome outcome;
    CodecContextPtr context = openTrialDecoder(codec, configuration, true);
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!context || !packet || !frame)
        return outcome;
    bool failed = false;
    auto receive = [&] {
        int result;
        while (!failed && (result = avcodec_receive_frame(context.get(), frame.get())) >= 0) {
            failed = !isClean(*frame);
            if (!failed) {
                ++outcome.cleanPictures;
                outcome.width = frame->width;
                outcome.height = frame->height;
            }
            av_frame_unref(frame.get());
        }
    };
    std::int64_t number = 0;
    for (const std::vector<std::uint8_t>& picture : pictures) {
        if (failed || outcome.cleanPictures >= wanted || av_new_packet(packet.get(), int(picture.size())) < 0)
            break;
        std::copy(picture.begin(), picture.end(), packet->data);
        packet->pts = packet->dts = number++;
        const int result = avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
        failed = result < 0 && result != AVERROR(EAGAIN);
        receive();
    }
    if (!failed && avcodec_send_packet(context.get(), nullptr) >= 0)
        receive();
    outcome.frameRate = context->framerate;
    return outcome;
}

QuickTrialDecoder::QuickTrialDecoder(int lengthBytes) : lengthBytes_(lengthBytes), packet_(av_packet_alloc()) {}

bool QuickTrialDecoder::decodesWithoutError(const ParameterSets& sets, const std::vector<SliceUnits>& pictures)
{
    // Opened with the first trial's sets as its configuration, which sets the length fields' size.
    if (!context_)
        context_ = openTrialDecoder(VideoCodec::H264, decoderConfiguration(VideoCodec::H264, sets, lengthBytes_),
                                    false);
    if (!context_ || !packet_ || pictures.empty())
        return false;
    SliceUnits first;
    for (const auto* kind : {&sets.sequence, &sets.picture})
        for (const auto& [id, unit] : *kind)
            first.emplace_back(unit);
    first.insert(first.end(), pictures.front().begin(), pictures.front().end());
    bool decoded = send(first);
    for (std::size_t i = 1; decoded && i < pictures.size(); ++i)
        decoded = send(pictures[i]);
    avcodec_flush_buffers(context_.get());
    return decoded;
}

bool QuickTrialDecoder::send(const SliceUnits& units)
{
    std::size_t size = 0;
    for (std::span<const std::uint8_t> unit : units)
        size += std::size_t(lengthBytes_) + unit.size();
    if (av_new_packet(packet_.get(), int(size)) < 0)
        return false;
    std::uint8_t* out = packet_->data;
    for (std::span<const std::uint8_t> unit : units) {
        for (int i = lengthBytes_ - 1; i >= 0; --i)
            *out++ = std::uint8_t(unit.size() >> (8 * i));
        out = std::copy(unit.begin(), unit.end(), out);
    }
    // The packet is decoded as it is sent: an error in its slices is the send's.
    const bool decoded = avcodec_send_packet(context_.get(), packet_.get()) >= 0;
    av_packet_unref(packet_.get());
    return decoded;
}

}  // namespace movira
