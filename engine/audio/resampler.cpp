/*
 * Turns each decoded frame into bytes for the device, either by handing back the frame's own data
 * or by running it through a libswresample context into a reused buffer. A conversion compares the
 * frame with the remembered source format, builds a new context if they differ or a correction
 * needs one, and resamples whenever a context exists. The source format starts out equal to the
 * device's, so matching frames need no context. The returned bytes belong to the frame or to this
 * object, whose buffer the next conversion may overwrite.
 */
#include "engine/audio/resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace movira {

namespace {

// A frame's own channel mask when it describes the frame's channels, else the default one.
uint64_t frameLayout(const AVFrame& frame)
{
    const AVChannelLayout& layout = frame.ch_layout;
    if (layout.order == AV_CHANNEL_ORDER_NATIVE && layout.u.mask != 0 &&
        channelCount(layout.u.mask) == layout.nb_channels)
        return layout.u.mask;
    return defaultChannelLayout(layout.nb_channels);
}

const char* sampleFormatName(AVSampleFormat format)
{
    const char* name = av_get_sample_fmt_name(format);
    return name ? name : "none";
}

}  // namespace

Resampler::Resampler(const AudioFormat& device) : device_(device), source_(device) {}

Resampler::~Resampler()
{
    swr_free(&converter_);
    av_freep(&buffer_);
}

void Resampler::setDeviceFormat(const AudioFormat& device)
{
    // An unchanged format keeps the converter, along with any samples it still buffers.
    if (device.sampleRate == device_.sampleRate && device.channels == device_.channels &&
        device.channelLayout == device_.channelLayout && device.sampleFormat == device_.sampleFormat)
        return;
    device_ = device;
    // With the source equal to the device again, matching frames pass through until a correction
    // or another format calls for a converter.
    source_ = device;
    swr_free(&converter_);
}

int Resampler::convert(const AVFrame& frame, int wanted, const uint8_t** out)
{
    *out = nullptr;
    const int set = setUp(frame, wanted);
    if (set < 0)
        return set;
    if (set == 0) {
        *out = frame.data[0];
        // Alignment 1 counts the bytes without padding: 1024 frames of 16-bit stereo give 4096.
        return av_samples_get_buffer_size(nullptr, frame.ch_layout.nb_channels, frame.nb_samples,
                                          static_cast<AVSampleFormat>(frame.format), 1);
    }
    const int size = resample(frame, wanted);
    if (size > 0)
        *out = buffer_;
    return size;
}

// Returns 1 when a converter is in use, 0 when the frame can be played as it is, -1 on failure.
int Resampler::setUp(const AVFrame& frame, int wanted)
{
    const uint64_t layout = frameLayout(frame);
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool otherSource = format != source_.sampleFormat || layout != source_.channelLayout ||
                             frame.sample_rate != source_.sampleRate;
    // Compensation works only through a converter, so a changed sample count needs one even
    // between equal formats. It then stays in use for later frames that need no correction, until
    // the source or device format changes.
    if (otherSource || (wanted != frame.nb_samples && !converter_)) {
        swr_free(&converter_);
        AVChannelLayout outLayout{};
        AVChannelLayout inLayout{};
        av_channel_layout_from_mask(&outLayout, device_.channelLayout);
        av_channel_layout_from_mask(&inLayout, layout);
        const int made = swr_alloc_set_opts2(&converter_, &outLayout, device_.sampleFormat, device_.sampleRate,
                                             &inLayout, format, frame.sample_rate, 0, nullptr);
        if (made < 0 || swr_init(converter_) < 0) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Cannot create sample rate converter for conversion of %d Hz %s %d channels to %d Hz %s %d "
                   "channels!\n",
                   frame.sample_rate, sampleFormatName(format), frame.ch_layout.nb_channels, device_.sampleRate,
                   sampleFormatName(device_.sampleFormat), device_.channels);
            swr_free(&converter_);
            return -1;
        }
        source_ = AudioFormat{frame.sample_rate, frame.ch_layout.nb_channels, layout, format};
    }
    return converter_ ? 1 : 0;
}

int Resampler::resample(const AVFrame& frame, int wanted)
{
    // The 256 extra frames leave room for compensation and samples the converter held back: 1024
    // frames from 44100 to 48000 Hz give 1114 + 256 = 1370.
    const int outCount = static_cast<int>(int64_t{wanted} * device_.sampleRate / frame.sample_rate) + 256;
    const int outSize = av_samples_get_buffer_size(nullptr, device_.channels, outCount, device_.sampleFormat, 0);
    if (outSize < 0) {
        av_log(nullptr, AV_LOG_ERROR, "av_samples_get_buffer_size() failed\n");
        return 0;
    }
    if (wanted != frame.nb_samples) {
        // In 64 bits: a frame of 65,535 samples times 48,000 Hz does not fit in an int.
        const auto delta = static_cast<int>(int64_t{wanted - frame.nb_samples} * device_.sampleRate /
                                            frame.sample_rate);
        // Stretching 1024 frames to 1034 from 44100 to 48000 Hz adds 10 output samples, spread
        // over a distance of 1125.
        const auto distance = static_cast<int>(int64_t{wanted} * device_.sampleRate / frame.sample_rate);
        if (swr_set_compensation(converter_, delta, distance) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "swr_set_compensation() failed\n");
            return 0;
        }
    }
    // Reallocates only when the buffer is too small and does not preserve its contents, so a
    // pointer handed out earlier may no longer be valid.
    av_fast_malloc(&buffer_, &bufferSize_, outSize);
    if (!buffer_)
        return AVERROR(ENOMEM);
    uint8_t* outPlanes[] = {buffer_};
    const int got = swr_convert(converter_, outPlanes, outCount, const_cast<const uint8_t**>(frame.extended_data),
                                frame.nb_samples);
    if (got < 0) {
        av_log(nullptr, AV_LOG_ERROR, "swr_convert() failed\n");
        return 0;
    }
    // A completely filled buffer can mean that more output is waiting inside the converter;
    // initialising it again drops that remainder.
    if (got == outCount) {
        av_log(nullptr, AV_LOG_WARNING, "audio buffer is probably too small\n");
        swr_init(converter_);
    }
    // The converter counts samples per channel: 1114 of them in 16-bit stereo make 4456 bytes.
    return got * device_.channels * av_get_bytes_per_sample(device_.sampleFormat);
}

}  // namespace movira
