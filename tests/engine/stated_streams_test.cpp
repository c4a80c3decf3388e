/*
 * Checks two steps on an FFmpeg input: headersStateStreams, which answers whether the headers
 * alone describe the streams well enough, and takeTimingsFromStreams, which sets the input's start
 * and duration from its streams. No media is read: inputOf builds a format context from short
 * stream shapes and the test hands it to the tested function. The cases for a missing field start
 * from the complete video() or audio() and spoil that one field through with(), so a wrong answer
 * points at it.
 */
#include "engine/demux/stated_streams.h"
#include "engine/core/av_handles.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace movira {
namespace {

// Brace lists fill these fields by position, so reordering them changes the cases: audio() passes
// 0, 0 for the picture size just to reach the rate and the channels. Fields left out keep their
// defaults, a start at zero and an unknown duration.
struct StreamShape {
    AVMediaType type;
    AVCodecID codec;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    int64_t start = 0;                  // in 1/1000 s
    int64_t duration = AV_NOPTS_VALUE;  // in 1/1000 s
};

StreamShape video()
{
    return {AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264, 1920, 1080};
}
StreamShape audio()
{
    return {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC, 0, 0, 48000, 2};
}

// The context owns the streams made here, so the returned pointer holds the whole input.
// `duration` counts in AV_TIME_BASE units, microseconds, while the shapes count milliseconds.
FormatContextPtr inputOf(const std::vector<StreamShape>& shapes, int64_t duration = 5 * AV_TIME_BASE)
{
    FormatContextPtr input(avformat_alloc_context());
    input->duration = duration;
    for (const StreamShape& shape : shapes) {
        AVStream* stream = avformat_new_stream(input.get(), nullptr);
        // Lets the shape's numbers go in unchanged: a start of 200 is 0.2 s.
        stream->time_base = {1, 1000};
        stream->start_time = shape.start;
        stream->duration = shape.duration;
        AVCodecParameters& parameters = *stream->codecpar;
        parameters.codec_type = shape.type;
        parameters.codec_id = shape.codec;
        parameters.width = shape.width;
        parameters.height = shape.height;
        parameters.sample_rate = shape.sampleRate;
        // Zero channels leaves the layout of the new stream empty, which the NoChannels case
        // relies on.
        if (shape.channels > 0)
            av_channel_layout_default(&parameters.ch_layout, shape.channels);
    }
    return input;
}

struct HeaderCase {
    const char* name;
    // A maker instead of a context: the test parameter stays copyable, and the input is built when
    // its test runs.
    std::function<FormatContextPtr()> input;
    bool stated;
};

// GoogleTest finds this overload by the argument's type and names the case in its messages instead
// of dumping its bytes.
void PrintTo(const HeaderCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class HeadersStateStreams : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeadersStateStreams, OnlyWhenEveryPlayedStreamIsDescribed)
{
    FormatContextPtr input = GetParam().input();
    EXPECT_EQ(headersStateStreams(*input), GetParam().stated);
}

// Takes the shape by value, so the change touches a copy and the result can go straight into a
// list.
StreamShape with(StreamShape shape, const std::function<void(StreamShape&)>& change)
{
    change(shape);
    return shape;
}

INSTANTIATE_TEST_SUITE_P(
    StatedStreams, HeadersStateStreams,
    testing::Values(
        HeaderCase{"VideoAndAudio",
                   [] {
                       return inputOf({video(), audio()});
                   },
                   true},
        HeaderCase{"AudioAlone", [] { return inputOf({audio()}); }, true},
        HeaderCase{"WithAStatedSubtitle",
                   [] {
                       return inputOf({video(), audio(), {AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_MOV_TEXT}});
                   },
                   true},
        HeaderCase{"AnUnknownDataTrackBeside",
                   [] {
                       // Neither a codec nor a start is known here, yet the answer stays true: a
                       // data track is not played, so its gaps must not count.
                       return inputOf({video(), {AVMEDIA_TYPE_DATA, AV_CODEC_ID_NONE, 0, 0, 0, 0, AV_NOPTS_VALUE}});
                   },
                   true},
        HeaderCase{"NoStreams", [] { return inputOf({}); }, false},
        HeaderCase{"OnlyASubtitle",
                   [] {
                       // The subtitle is fully described, but there is neither picture nor sound
                       // to play.
                       return inputOf({{AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_MOV_TEXT}});
                   },
                   false},
        HeaderCase{"NoDuration", [] { return inputOf({video()}, AV_NOPTS_VALUE); }, false},
        HeaderCase{"NoPictureSize", [] { return inputOf({with(video(), [](auto& s) { s.height = 0; })}); }, false},
        HeaderCase{"NoSampleRate", [] { return inputOf({with(audio(), [](auto& s) { s.sampleRate = 0; })}); }, false},
        HeaderCase{"NoChannels", [] { return inputOf({with(audio(), [](auto& s) { s.channels = 0; })}); }, false},
        // Spectral band replication or parametric stereo may double what the decoder gives.
        HeaderCase{"AacAtHalfRate", [] { return inputOf({with(audio(), [](auto& s) { s.sampleRate = 24000; })}); },
                   false},
        HeaderCase{"AacInMono", [] { return inputOf({with(audio(), [](auto& s) { s.channels = 1; })}); }, false},
        HeaderCase{"OtherSoundInMono",
                   [] {
                       // Mono and a low rate, both refused for AAC above, are accepted once the
                       // codec is MP3.
                       return inputOf({with(audio(), [](auto& s) {
                           s.codec = AV_CODEC_ID_MP3;
                           s.channels = 1;
                           s.sampleRate = 22050;
                       })});
                   },
                   true},
        HeaderCase{"NoCodec", [] { return inputOf({with(video(), [](auto& s) { s.codec = AV_CODEC_ID_NONE; })}); },
                   false},
        HeaderCase{"NoStart", [] { return inputOf({with(video(), [](auto& s) { s.start = AV_NOPTS_VALUE; })}); },
                   false},
        HeaderCase{"TwoVideoStreams",
                   [] {
                       return inputOf({video(), video(), audio()});
                   },
                   false},
        HeaderCase{"StreamsFoundWhileReading",
                   [] {
                       FormatContextPtr input = inputOf({video(), audio()});
                       // FFmpeg sets this flag when streams may still appear while packets are
                       // read, so even two complete streams are not the final list.
                       input->ctx_flags |= AVFMTCTX_NOHEADER;
                       return input;
                   },
                   false}),
    [](const testing::TestParamInfo<HeaderCase>& tested) { return std::string(tested.param.name); });

TEST(StatedStreams, TimingsStartAtTheEarliestStreamAndReachTheLatestEnd)
{
    // Video runs from 200 to 4200 ms and audio from 100 to 5600 ms. The earliest start is 100 ms,
    // or 100,000 µs, and the span to the latest end is 5500 ms, which replaces the stated 5 s.
    FormatContextPtr input = inputOf({with(video(),
                                           [](auto& s) {
                                               s.start = 200;
                                               s.duration = 4000;
                                           }),
                                      with(audio(),
                                           [](auto& s) {
                                               s.start = 100;
                                               s.duration = 5500;
                                           })},
                                     5 * AV_TIME_BASE);

    takeTimingsFromStreams(*input);

    EXPECT_EQ(input->start_time, 100'000);
    EXPECT_EQ(input->duration, 5'500'000) << "the audio ends at 5.6 s, 5.5 s after the start";
}

TEST(StatedStreams, AStatedDurationLongerThanTheStreamsStays)
{
    // The stream spans 0 to 3 s, less than the stated 5 s, so the longer statement must survive.
    FormatContextPtr input = inputOf({with(video(), [](auto& s) { s.duration = 3000; })}, 5 * AV_TIME_BASE);

    takeTimingsFromStreams(*input);

    EXPECT_EQ(input->start_time, 0);
    EXPECT_EQ(input->duration, 5 * AV_TIME_BASE);
}

}  // namespace
}  // namespace movira
