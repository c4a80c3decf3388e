#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "engine/audio/resampler.h"
#include "engine/core/av_handles.h"

namespace movira {
namespace {

const AudioFormat StereoDevice{48000, 2, AV_CH_LAYOUT_STEREO, AV_SAMPLE_FMT_S16};

FramePtr makeFrame(AVSampleFormat format, int rate, int channels, int samples)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->sample_rate = rate;
    frame->nb_samples = samples;
    av_channel_layout_default(&frame->ch_layout, channels);
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->extended_data[plane]; ++plane)
        std::fill_n(frame->extended_data[plane], frame->linesize[0], 0);
    return frame;
}

TEST(Resampler, FramesInTheDeviceFormatPassThroughUncopied)
{
    Resampler resampler(StereoDevice);
    FramePtr frame = makeFrame(AV_SAMPLE_FMT_S16, 48000, 2, 1024);
    const uint8_t* out = nullptr;
    EXPECT_EQ(resampler.convert(*frame, 1024, &out), 1024 * 4);
    EXPECT_EQ(out, frame->data[0]);
    EXPECT_FALSE(resampler.hasConverter());
}

// Plays `frames` frames of `samples` samples through the resampler, each asked to become `wanted`;
// returns the device samples (per channel) of each.
std::vector<int> convertFrames(Resampler& resampler, AVSampleFormat format, int rate, int frames, int samples,
                               int wanted)
{
    std::vector<int> produced;
    for (int i = 0; i < frames; ++i) {
        FramePtr frame = makeFrame(format, rate, 2, samples);
        const uint8_t* out = nullptr;
        const int bytes = resampler.convert(*frame, wanted, &out);
        EXPECT_GT(bytes, 0) << "frame " << i;
        EXPECT_NE(out, nullptr) << "frame " << i;
        EXPECT_EQ(bytes % 4, 0) << "whole stereo 16-bit samples";
        produced.push_back(bytes / 4);
    }
    return produced;
}

TEST(Resampler, OtherFormatsAreConvertedAndBecomeTheSource)
{
    Resampler resampler(StereoDevice);
    // 40 MP3-sized frames at 44.1 kHz are 46080 samples: 50155 at 48 kHz, less what the
    // converter's filter still holds (a few dozen samples).
    const std::vector<int> produced = convertFrames(resampler, AV_SAMPLE_FMT_FLTP, 44100, 40, 1152, 1152);
    const int total = std::accumulate(produced.begin(), produced.end(), 0);
    EXPECT_LE(total, 50155);
    EXPECT_GE(total, 50155 - 64);
    // Once the filter is primed each frame becomes 1253 or 1254 samples.
    for (size_t i = 4; i < produced.size(); ++i) {
        EXPECT_GE(produced[i], 1253) << "frame " << i;
        EXPECT_LE(produced[i], 1254) << "frame " << i;
    }
    EXPECT_TRUE(resampler.hasConverter());
    EXPECT_EQ(resampler.sourceFormat().sampleFormat, AV_SAMPLE_FMT_FLTP);
    EXPECT_EQ(resampler.sourceFormat().sampleRate, 44100);
}

TEST(Resampler, CompensationStretchesFramesAndKeepsItsConverter)
{
    Resampler resampler(StereoDevice);
    // The first frames fill the converter's delay; later ones show the stretch by a tenth.
    const std::vector<int> produced = convertFrames(resampler, AV_SAMPLE_FMT_S16, 48000, 8, 1000, 1100);
    EXPECT_TRUE(resampler.hasConverter());
    for (size_t i = 4; i < produced.size(); ++i) {
        EXPECT_GE(produced[i], 1100 - 2) << "frame " << i;
        EXPECT_LE(produced[i], 1100 + 2) << "frame " << i;
    }
    FramePtr plain = makeFrame(AV_SAMPLE_FMT_S16, 48000, 2, 1000);
    const uint8_t* out = nullptr;
    EXPECT_GT(resampler.convert(*plain, 1000, &out), 0);
    EXPECT_NE(out, plain->data[0]) << "a converter once made stays in use";
}

// 66,535 × 48,000 does not fit in 32 bits: a frame that large must still be stretched to the
// samples wanted, less what the converter's filter still holds (about sixteen samples), not dropped
// or stretched by another amount.
TEST(Resampler, CompensatesLargeFrames)
{
    Resampler resampler(StereoDevice);
    FramePtr frame = makeFrame(AV_SAMPLE_FMT_S16, 48000, 2, 65535);
    const uint8_t* out = nullptr;
    const int bytes = resampler.convert(*frame, 66535, &out);
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(bytes % 4, 0) << "whole stereo 16-bit samples";
    EXPECT_LE(bytes / 4, 66535);
    EXPECT_GE(bytes / 4, 66535 - 32);
}

TEST(Resampler, FrameLayoutNamingOtherChannelsFallsBackToTheDefault)
{
    Resampler resampler(StereoDevice);
    FramePtr frame = makeFrame(AV_SAMPLE_FMT_S16, 48000, 2, 512);
    av_channel_layout_uninit(&frame->ch_layout);
    frame->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    frame->ch_layout.nb_channels = 2;
    const uint8_t* out = nullptr;
    EXPECT_EQ(resampler.convert(*frame, 512, &out), 512 * 4);
    EXPECT_FALSE(resampler.hasConverter()) << "an unspecified stereo layout is the default stereo layout";
}

}  // namespace
}  // namespace movira
