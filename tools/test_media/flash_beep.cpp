/*
 * Draws pictures and computes sound from the same constants and the same zero point, so that the
 * first picture of each second and its beep start together. Pictures are numbered in frames and
 * sound in samples, each in its own time base, and the muxer brings the two together in one
 * Matroska file. The sound is encoded only after the pictures have succeeded, and the file is
 * written only when both are complete.
 */
#include "tools/test_media/flash_beep.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "tools/test_media/muxer.h"
#include "tools/test_media/video_encoder.h"

namespace movira::test_media {
namespace {

using namespace flash_beep;

constexpr int FrameSamples = 1024;
// Black and white of limited-range video, where luma runs from 16 to 235 and chroma without colour
// is 128.
constexpr uint8_t BlackLuma = 16;
constexpr uint8_t WhiteLuma = 235;
constexpr uint8_t NeutralChroma = 128;

void drawPicture(AVFrame& frame, bool flashed)
{
    // Fills row by row, because linesize may be wider than the picture. When flashed, rows 0 to 29
    // of the 120 are white.
    for (int y = 0; y < Height; ++y)
        std::memset(frame.data[0] + y * frame.linesize[0], flashed && y < BarRows ? WhiteLuma : BlackLuma, Width);
    // The chroma planes of 4:2:0 have half the width and height, here 80 by 60.
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < Height / 2; ++y)
            std::memset(frame.data[plane] + y * frame.linesize[plane], NeutralChroma, Width / 2);
}

Status encodePictures(EncodedStream& stream)
{
    CodecContextPtr encoder;
    auto configure = [](AVCodecContext& context) {
        context.width = Width;
        context.height = Height;
        context.pix_fmt = AV_PIX_FMT_YUV420P;
        context.time_base = {1, FramesPerSecond};
        context.framerate = {FramesPerSecond, 1};
        context.gop_size = FramesPerSecond;
        context.thread_count = 1;
        // Matroska keeps the H.264 headers with the track, not in the packets, so the encoder has
        // to hand them over separately.
        context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    };
    Status status = openEncoder("libx264", configure, {{"preset", "veryfast"}, {"x264-params", "mbtree=0"}}, encoder);
    FramePtr frame;
    if (status.ok())
        status = allocatePicture(Width, Height, frame);
    for (int number = 0; status.ok() && number < Seconds * FramesPerSecond; ++number) {
        // The encoder may still refer to the last picture's buffer; drawing into it directly could
        // move a flash to another picture.
        status = checkAv(av_frame_make_writable(frame.get()), "making a video frame writable");
        if (!status.ok())
            break;
        // True for pictures 0, 25, 50 and so on at 25 per second, one flash for each of the 12
        // seconds.
        drawPicture(*frame, number % FramesPerSecond == 0);
        frame->pts = number;
        status = encodeFrame(*encoder, frame.get(), stream);
    }
    if (status.ok())
        status = finishVideoStream(*encoder, stream);
    return status;
}

// Works from the absolute sample number, so both waves run on without a jump where one audio frame
// ends and the next begins.
double soundAt(int64_t sample)
{
    const double time = static_cast<double>(sample) / SampleRate;
    double value = ToneAmplitude * std::sin(2.0 * std::numbers::pi * ToneFrequency * time);
    // The beep covers the first 0.04 * 48000 = 1920 samples of a second, as long as one picture at
    // 25 per second. It spans 40 whole cycles of 1 kHz, so it starts and ends at zero without a
    // click. Rounding keeps the product from landing one sample short.
    if (sample % SampleRate < std::lround(BeepSeconds * SampleRate))
        value += BeepAmplitude * std::sin(2.0 * std::numbers::pi * BeepFrequency * time);
    return value;
}

Status encodeSound(EncodedStream& stream)
{
    CodecContextPtr encoder;
    auto configure = [](AVCodecContext& context) {
        context.sample_fmt = AV_SAMPLE_FMT_S16;
        context.sample_rate = SampleRate;
        context.ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        context.time_base = {1, SampleRate};
    };
    Status status = openEncoder("pcm_s16le", configure, {}, encoder);
    const int64_t total = int64_t{Seconds} * SampleRate;
    for (int64_t first = 0; status.ok() && first < total; first += FrameSamples) {
        FramePtr frame;
        // The last frame holds only what is left: 576000 samples make 562 full frames and one of
        // 512. PCM takes frames of any length.
        status = allocateAudioFrame(*encoder, static_cast<int>(std::min<int64_t>(FrameSamples, total - first)), frame);
        if (!status.ok())
            break;
        auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
        // Both stereo channels get the same value. The peak is at most 0.1 + 0.6 = 0.7 of full
        // scale, so the sum fits in 16 bits; larger amplitudes adding up to more than 1 would not.
        for (int index = 0; index < frame->nb_samples; ++index)
            samples[2 * index] = samples[2 * index + 1] = static_cast<int16_t>(
                std::lround(soundAt(first + index) * INT16_MAX));
        // The time base is one sample, so the number of the first sample is the timestamp.
        frame->pts = first;
        status = encodeFrame(*encoder, frame.get(), stream);
    }
    if (status.ok())
        status = finishStream(*encoder, stream);
    return status;
}

}  // namespace

Status writeFlashBeep(const std::filesystem::path& folder)
{
    EncodedStream video, audio;
    Status status = encodePictures(video);
    if (status.ok())
        status = encodeSound(audio);
    const EncodedStream* streams[] = {&video, &audio};
    return status.ok() ? writeContainer(folder / FileName, "matroska", streams) : status;
}

}  // namespace movira::test_media
