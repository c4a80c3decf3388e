#include "engine/recovery/audio_scan.h"

#include "engine/core/av_handles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace movira {
namespace {

constexpr int AacFrameSamples = 1024;
// An AAC frame holds at most 6144 bits a channel.
constexpr int LargestAacFrameBytesPerChannel = 768;
// A gap longer than this holds more than sound between two pictures: its start is tried, the
// rest is taken for lost or foreign data.
constexpr std::size_t LargestDecodedGap = 8 << 20;
// Gaps tried when choosing the channel count without a reference.
constexpr std::size_t TrialGaps = 16;

constexpr std::array<int, 13> AacSampleRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                             22050, 16000, 12000, 11025, 8000,  7350};

CodecContextPtr openAacDecoder(const AudioTrackFormat& format)
{
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_AAC);
    CodecContextPtr codec(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!codec)
        return nullptr;
    codec->extradata = static_cast<std::uint8_t*>(av_mallocz(format.aacConfig.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!codec->extradata)
        return nullptr;
    std::copy(format.aacConfig.begin(), format.aacConfig.end(), codec->extradata);
    codec->extradata_size = int(format.aacConfig.size());
    codec->sample_rate = format.sampleRate;
    av_channel_layout_default(&codec->ch_layout, format.channels);
    // Trials fail by design; their complaints are no news for the log.
    codec->log_level_offset = AV_LOG_TRACE;
    // Each error ends the trial instead of being concealed.
    codec->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    return codec;
}

struct DecodedFrames {
    std::vector<std::int32_t> sizes;
    bool consumedAll = false;
    bool firstClean = false;  // the first frame came out clean, whatever its size
    int channels = 0;
};

// Decodes `bytes` as one packet: the decoder takes frame after frame from it and tells with each
// how much of the packet was left before it, so their sizes follow.
DecodedFrames decodeFrames(AVCodecContext* codec, const std::vector<std::uint8_t>& bytes, int channels)
{
    DecodedFrames decoded;
    avcodec_flush_buffers(codec);
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame || bytes.empty() || av_new_packet(packet.get(), int(bytes.size())) < 0)
        return decoded;
    std::copy(bytes.begin(), bytes.end(), packet->data);
    if (avcodec_send_packet(codec, packet.get()) < 0)
        return decoded;
    std::vector<int> remaining;
    int result;
    while ((result = avcodec_receive_frame(codec, frame.get())) >= 0) {
        const bool clean = frame->decode_error_flags == 0 && frame->nb_samples == AacFrameSamples &&
                           frame->ch_layout.nb_channels == channels;
        decoded.channels = frame->ch_layout.nb_channels;
        if (!clean)
            break;
        decoded.firstClean = true;
        remaining.push_back(frame->pkt_size);
        av_frame_unref(frame.get());
    }
    for (std::size_t i = 0; i + 1 < remaining.size(); ++i)
        decoded.sizes.push_back(remaining[i] - remaining[i + 1]);
    // The last frame: its size is known when it took what was left; otherwise the frames after
    // it failed and it is left out.
    decoded.consumedAll = result == AVERROR(EAGAIN) && !remaining.empty() &&
                          decoded.sizes.size() + 1 == remaining.size();
    if (decoded.consumedAll)
        decoded.sizes.push_back(remaining.back());
    const std::int32_t largest = LargestAacFrameBytesPerChannel * std::max(1, channels);
    while (!decoded.sizes.empty() && (decoded.sizes.back() <= 0 || decoded.sizes.back() > largest)) {
        decoded.sizes.pop_back();
        decoded.consumedAll = false;
    }
    return decoded;
}

std::vector<std::uint8_t> gapBytes(ByteSource& file, const ByteRange& gap)
{
    return file.bytes(gap.start, std::size_t(std::min<std::int64_t>(gap.size(), LargestDecodedGap)));
}

AudioScan scanAac(ByteSource& file, const std::vector<ByteRange>& gaps, const AudioTrackFormat& format)
{
    AudioScan scan;
    scan.format = format;
    CodecContextPtr codec = openAacDecoder(format);
    if (!codec)
        return scan;
    for (const ByteRange& gap : gaps) {
        const DecodedFrames decoded = decodeFrames(codec.get(), gapBytes(file, gap), format.channels);
        if (decoded.sizes.empty())
            continue;
        AudioChunk chunk{{gap.start, gap.start}, decoded.sizes};
        for (std::int32_t size : decoded.sizes)
            chunk.bytes.end += size;
        scan.audioBytes += chunk.bytes.size();
        scan.sampleCount += std::int64_t(decoded.sizes.size());
        scan.chunks.push_back(std::move(chunk));
    }
    return scan;
}

AudioScan scanPcm(const std::vector<ByteRange>& gaps, const AudioTrackFormat& format)
{
    AudioScan scan;
    scan.format = format;
    const std::int64_t sampleBytes = 2 * std::int64_t(std::max(1, format.channels));
    for (const ByteRange& gap : gaps) {
        const std::int64_t samples = gap.size() / sampleBytes;
        if (samples == 0)
            continue;
        scan.chunks.push_back({{gap.start, gap.start + samples * sampleBytes}, {}});
        scan.audioBytes += samples * sampleBytes;
        scan.sampleCount += samples;
    }
    return scan;
}

int sampleRateIndex(int sampleRate)
{
    const auto found = std::find(AacSampleRates.begin(), AacSampleRates.end(), sampleRate);
    return found == AacSampleRates.end() ? -1 : int(found - AacSampleRates.begin());
}

}  // namespace

struct AacFrameProbe::Decoders {
    std::vector<std::pair<CodecContextPtr, int>> contexts;  // with their channel counts
};

AacFrameProbe::AacFrameProbe(ByteSource& file, const std::vector<AudioTrackFormat>& formats)
    : file_(file), decoders_(std::make_unique<Decoders>())
{
    for (const AudioTrackFormat& format : formats)
        if (CodecContextPtr codec = openAacDecoder(format))
            decoders_->contexts.emplace_back(std::move(codec), format.channels);
}

AacFrameProbe::~AacFrameProbe() = default;

bool AacFrameProbe::frameStartsAt(std::int64_t offset)
{
    for (auto& [codec, channels] : decoders_->contexts) {
        const std::size_t largest = std::size_t(LargestAacFrameBytesPerChannel * channels);
        const DecodedFrames decoded = decodeFrames(codec.get(), file_.bytes(offset, largest), channels);
        // The bytes read may end inside the next frame: one clean frame before that is enough.
        if (!decoded.sizes.empty() || decoded.firstClean)
            return true;
    }
    return false;
}

std::vector<AudioTrackFormat> guessedAacFormats()
{
    std::vector<AudioTrackFormat> formats;
    for (int channels : {2, 1})
        formats.push_back({AudioCoding::Aac, 48000, channels, aacLowComplexityConfig(48000, channels)});
    return formats;
}

std::vector<std::uint8_t> aacLowComplexityConfig(int sampleRate, int channels)
{
    constexpr int LowComplexity = 2;
    const int index = std::max(0, sampleRateIndex(sampleRate));
    const int bits = LowComplexity << 11 | index << 7 | (channels & 0xF) << 3;
    return {std::uint8_t(bits >> 8), std::uint8_t(bits & 0xFF)};
}

AudioScan scanAudio(ByteSource& file, const std::vector<ByteRange>& gaps, const AudioTrackFormat& format)
{
    switch (format.coding) {
    case AudioCoding::Aac:
        return scanAac(file, gaps, format);
    case AudioCoding::PcmLittleEndian16:
    case AudioCoding::PcmBigEndian16:
        return scanPcm(gaps, format);
    case AudioCoding::Absent:
        break;
    }
    return {};
}

AudioScan scanAudioWithoutReference(ByteSource& file, const std::vector<ByteRange>& gaps, double videoSeconds)
{
    // 44.1 and 48 kHz share their frame syntax: only the frames' count against the pictures'
    // duration tells them apart.
    const std::vector<ByteRange> trial(gaps.begin(), gaps.begin() + std::ptrdiff_t(std::min(gaps.size(), TrialGaps)));
    int channels = 0;
    std::size_t mostFrames = 0;
    for (const AudioTrackFormat& format : guessedAacFormats()) {
        const AudioScan scan = scanAac(file, trial, format);
        if (std::size_t(scan.sampleCount) > mostFrames) {
            mostFrames = std::size_t(scan.sampleCount);
            channels = format.channels;
        }
    }
    if (channels == 0)
        return {};
    AudioTrackFormat format{AudioCoding::Aac, 48000, channels, aacLowComplexityConfig(48000, channels)};
    AudioScan scan = scanAac(file, gaps, format);
    if (videoSeconds > 0) {
        const double frames = double(scan.sampleCount) * AacFrameSamples;
        const int rate = std::abs(frames / 44100 - videoSeconds) < std::abs(frames / 48000 - videoSeconds) ? 44100
                                                                                                           : 48000;
        scan.format.sampleRate = rate;
        scan.format.aacConfig = aacLowComplexityConfig(rate, channels);
    }
    return scan;
}

}  // namespace movira
