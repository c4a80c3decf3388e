/*
 * Generates a sine tone and encodes it frame by frame into an EncodedStream. encodeTone opens the
 * encoder, then allocates, fills, stamps and encodes one frame after another, and finishes the
 * stream once all went through. The sample format is the encoder's choice, so writeSample hides
 * the memory layouts from the code that computes the tone. The first failing Status ends the work
 * and is returned.
 */
#include "tools/test_media/audio_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace movira::test_media {
namespace {

// Frame length for encoders that take any length (PCM).
constexpr int VariableFrameSamples = 1024;

Status openAudioEncoder(const AudioSettings& settings, CodecContextPtr& encoder)
{
    auto configure = [&settings](AVCodecContext& context) {
        // An encoder that lists no formats is given interleaved 16 bit.
        context.sample_fmt = context.codec->sample_fmts ? context.codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        context.sample_rate = settings.sampleRate;
        context.ch_layout = settings.layout;
        // One tick is one sample, which is why a frame's pts can simply be the index of its first
        // sample.
        context.time_base = {1, settings.sampleRate};
        context.bit_rate = settings.bitRate;
        context.thread_count = 1;
        if (settings.globalHeader)
            context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    };
    return openEncoder(settings.encoder, configure, {}, encoder);
}

// Stores a value from -1 to 1 as one sample of one channel; false for a format it does not know.
// Scaling by the type's maximum keeps both ends of the range representable: 0.5 becomes 16384 in
// 16 bit.
bool writeSample(AVFrame& frame, int channel, int index, double value)
{
    int channels = frame.ch_layout.nb_channels;
    switch (frame.format) {
    case AV_SAMPLE_FMT_S16:
        // Interleaved: all channels share data[0], so in stereo sample 3 of channel 1 is at slot 3
        // * 2 + 1 = 7. The planar formats below have one array per channel.
        reinterpret_cast<std::int16_t*>(frame.data[0])[index * channels + channel] = static_cast<std::int16_t>(
            std::lround(value * INT16_MAX));
        return true;
    case AV_SAMPLE_FMT_S16P:
        reinterpret_cast<std::int16_t*>(frame.data[channel])[index] = static_cast<std::int16_t>(
            std::lround(value * INT16_MAX));
        return true;
    case AV_SAMPLE_FMT_S32P:
        reinterpret_cast<std::int32_t*>(frame.data[channel])[index] = static_cast<std::int32_t>(
            std::lround(value * INT32_MAX));
        return true;
    case AV_SAMPLE_FMT_FLTP:
        reinterpret_cast<float*>(frame.data[channel])[index] = static_cast<float>(value);
        return true;
    default:
        return false;
    }
}

Status fillTone(AVFrame& frame, std::int64_t firstSample, const AudioSettings& settings)
{
    for (int index = 0; index < frame.nb_samples; ++index) {
        // Time counts from the start of the stream, not of the frame, so the sine runs on without
        // a jump from one frame to the next.
        double time = static_cast<double>(firstSample + index) / settings.sampleRate;
        double value = ToneAmplitude * std::sin(2.0 * std::numbers::pi * ToneFrequency * time);
        for (int channel = 0; channel < frame.ch_layout.nb_channels; ++channel) {
            bool toned = settings.toneChannel == EveryChannel || settings.toneChannel == channel;
            // Channels without the tone are written as zeros, not skipped, so that their part of
            // the frame is defined.
            if (!writeSample(frame, channel, index, toned ? value : 0.0))
                return Status::failure("the audio encoder wants an unsupported sample format");
        }
    }
    return {};
}

}  // namespace

Status encodeTone(const AudioSettings& settings, EncodedStream& stream)
{
    CodecContextPtr encoder;
    Status status = openAudioEncoder(settings, encoder);
    if (!status.ok())
        return status;
    // A frame_size of 0 means that the encoder sets no frame length.
    int frameSamples = encoder->frame_size > 0 ? encoder->frame_size : VariableFrameSamples;
    // 5 s at 48000 Hz are 240000 samples: with frames of 1024 that makes 234 full ones and a last
    // one of 384.
    auto totalSamples = static_cast<std::int64_t>(std::llround(settings.seconds * settings.sampleRate));
    for (std::int64_t first = 0; status.ok() && first < totalSamples; first += frameSamples) {
        // The last frame may be short; the encoders used here all accept that.
        FramePtr frame;
        int samples = static_cast<int>(std::min<std::int64_t>(frameSamples, totalSamples - first));
        status = allocateAudioFrame(*encoder, samples, frame);
        if (status.ok())
            status = fillTone(*frame, first, settings);
        if (!status.ok())
            break;
        frame->pts = first;
        status = encodeFrame(*encoder, frame.get(), stream);
    }
    if (status.ok())
        status = finishStream(*encoder, stream);
    return status;
}

}  // namespace movira::test_media
