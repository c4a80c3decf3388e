#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/audio/channel_fallback.h"
#include "engine/core/playback_state.h"
#include "engine/sync/drift_averager.h"
#include "engine/sync/sync_state.h"

namespace movira {
namespace {

constexpr double FrameSeconds = 1024.0 / 48000;

// Feeds the averager frames of 1024 samples at 48 kHz for `seconds` of audio with the difference
// `diffAt(frame)`; returns the last frame's correction and checks that no frame jumped.
AudioCorrection feed(DriftAverager& averager, double seconds, const std::function<double(int)>& diffAt, int n = 1024,
                     double frameSeconds = FrameSeconds)
{
    AudioCorrection last{n};
    for (int frame = 0; frame * frameSeconds < seconds; ++frame) {
        last = averager.correct(diffAt(frame), n, frameSeconds);
        EXPECT_EQ(last.jumpFrames, 0) << "frame " << frame;
    }
    return last;
}

struct WantedCase {
    double diff;  // audio minus master, seconds, the same for every frame
    int n;
    int expected;  // once the stretch has glided to its target
};

// Inside the steady band (15 ms) nothing; beyond it, once the stretch has glided there,
// k = diff × n ÷ 3 s, rounded, within n × 0.99 and n × 1.01.
TEST(WantedSampleCount, CorrectsALastingDifferenceInProportionWithinOnePercent)
{
    const std::vector<WantedCase> cases = {
        {0.0, 1024, 1024},     {0.012, 1024, 1024},  // the jitter of callbacks and draws
        {-0.012, 1024, 1024},  {0.021, 1024, 1031},  // 1024 + 7.17
        {-0.021, 1024, 1017},                        // 1024 - 7.17
        {0.05, 1152, 1164},                          // 1152 + 19.2, lowered to 1163.52, rounded
        {-0.05, 1152, 1140},                         // raised to 1140.48
        {0.021, 65535, 65994},                       // 65535 + 458.7: a large FLAC frame
    };
    for (const WantedCase& c : cases) {
        DriftAverager averager;
        const double frameSeconds = c.n / 48000.0;
        const AudioCorrection last = feed(
            averager, 3.0, [&](int) { return c.diff; }, c.n, frameSeconds);
        EXPECT_EQ(last.wanted, c.expected) << "diff " << c.diff << ", n " << c.n;
    }
}

// A correction starts once the long average has seen a second of audio, and the stretch glides to
// its target by at most 1 % per second, so that a correction is never heard as a step in pitch.
TEST(WantedSampleCount, TheStretchChangesSlowly)
{
    DriftAverager averager;
    int previous = 1024;
    int frame = 0;
    for (; frame * FrameSeconds < 1.0; ++frame)
        ASSERT_EQ(averager.correct(0.05, 1024, FrameSeconds).wanted, 1024) << "frame " << frame;
    for (; frame * FrameSeconds < 1.5; ++frame) {
        const int wanted = averager.correct(0.05, 1024, FrameSeconds).wanted;
        EXPECT_LE(std::abs(wanted - previous), 1) << "frame " << frame;
        previous = wanted;
    }
    // Half a second in: half of the most, 1024 × 0.005.
    EXPECT_NEAR(previous, 1029, 1);
}

// The differences jitter by the late callbacks and late draws of a loaded machine: a difference
// tens of milliseconds off now and then is no drift, and the pitch is left alone.
TEST(WantedSampleCount, JitterOfCallbacksAndDrawsLeavesThePitchAlone)
{
    const std::vector<std::function<double(int)>> jitters = {
        [](int frame) { return frame % 2 ? 0.02 : -0.02; },
        [](int frame) { return frame % 10 == 0 ? 0.07 : 0.0; },   // a draw 70 ms late now and then
        [](int frame) { return frame % 10 == 0 ? -0.07 : 0.0; },  // a callback 70 ms late
        [](int frame) { return frame % 3 == 0 ? 0.035 : 0.0; },   // one draw in three 35 ms late
    };
    for (size_t index = 0; index < jitters.size(); ++index) {
        DriftAverager averager;
        for (int frame = 0; frame * FrameSeconds < 10.0; ++frame) {
            const AudioCorrection correction = averager.correct(jitters[index](frame), 1024, FrameSeconds);
            ASSERT_EQ(correction.wanted, 1024) << "jitter " << index << ", frame " << frame;
            ASSERT_EQ(correction.jumpFrames, 0) << "jitter " << index << ", frame " << frame;
        }
    }
}

// A correction, once started, goes on until the difference is nearly gone, not only until it is
// back inside the steady band: the stretch would otherwise start and stop at the band's edge.
TEST(WantedSampleCount, ACorrectionRunsUntilTheDifferenceIsNearlyGone)
{
    DriftAverager averager;
    EXPECT_GT(feed(averager, 2.0, [](int) { return 0.03; }).wanted, 1024);
    EXPECT_GT(feed(averager, 2.0, [](int) { return 0.01; }).wanted, 1024) << "inside the band, not yet done";
    EXPECT_EQ(feed(averager, 3.0, [](int) { return 0.002; }).wanted, 1024) << "done";
    EXPECT_EQ(feed(averager, 3.0, [](int) { return 0.01; }).wanted, 1024) << "a new correction starts beyond the band";
}

// After a seek the clocks are unknown for a while; the averages then start from the first new
// difference alone instead of mixing it with the old position's.
TEST(WantedSampleCount, UnknownOrHugeDifferenceRestartsTheAverage)
{
    for (double diff : {std::nan(""), 10.0, -12.5}) {
        DriftAverager averager;
        feed(averager, 2.0, [](int) { return 0.05; });
        ASSERT_TRUE(averager.correcting);
        EXPECT_EQ(averager.correct(diff, 1024, FrameSeconds).wanted, 1024);
        EXPECT_FALSE(averager.primed);
        EXPECT_EQ(averager.correct(0.012, 1024, FrameSeconds).wanted, 1024);
        EXPECT_DOUBLE_EQ(averager.longAverage, 0.012);
        EXPECT_FALSE(averager.correcting);
    }
}

struct JumpCase {
    double diff;
    int expectedJump;  // > 0 frames left out, < 0 frames of silence
};

// Beyond 80 ms the offset is not stretched: whole frames of the frame's length are left out (audio
// behind) or played as silence (audio ahead) at once, and the average starts afresh after.
TEST(WantedSampleCount, LargeOffsetsJumpByWholeFrames)
{
    const std::vector<JumpCase> cases = {
        {0.079, 0}, {-0.079, 0}, {0.2, -9}, {-0.2, 9}, {-1.0, 47}, {0.5, -23},
    };
    for (const JumpCase& c : cases) {
        DriftAverager averager;
        const AudioCorrection correction = averager.correct(c.diff, 1024, FrameSeconds);
        EXPECT_EQ(correction.jumpFrames, c.expectedJump) << "diff " << c.diff;
        EXPECT_EQ(correction.wanted, 1024) << "a jumping frame is not stretched, nor the first of a glide";
        EXPECT_EQ(averager.primed, c.expectedJump == 0) << "diff " << c.diff;
    }
}

struct FollowCase {
    const char* name;
    int videoIndex;  // -1: the file has no video, so the audio leads
    bool averagerLinked;
    double audioMinusVideo;
    int expected;  // for frames of 1152 samples at 44.1 kHz
    int expectedJump = 0;
};

void PrintTo(const FollowCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class AudioFollowsTheVideoClock : public testing::TestWithParam<FollowCase> {};

// The audio side asks for each frame's correction through the sync state: only while the video
// clock leads and an averager is linked does a lasting difference change it, audio ahead of the
// pictures is played longer, and audio far off jumps.
TEST_P(AudioFollowsTheVideoClock, ThroughTheLinkedAverager)
{
    const FollowCase& c = GetParam();
    auto state = PlaybackState::create();
    state->videoStreamIndex = c.videoIndex;
    state->audioStreamIndex = c.videoIndex + 1;
    state->videoQueue.start();
    state->audioQueue.start();
    auto sync = SyncState::create(*state, nullptr, nullptr);
    const double time = secondsNow();
    sync->videoClock.setAt(20.0, state->videoQueue.serial(), time);
    sync->audioClock.setAt(20.0 + c.audioMinusVideo, state->audioQueue.serial(), time);
    sync->videoClock.setPaused(true);
    sync->audioClock.setPaused(true);
    DriftAverager averager;
    averager.syncState = sync.get();
    if (c.averagerLinked)
        sync->averager = &averager;

    // Three seconds of frames: time for the stretch to glide to its target.
    AudioCorrection correction{1152};
    for (int frame = 0; frame < 115; ++frame) {
        correction = audioCorrection(*sync, 1152, 1152.0 / 44100);
        ASSERT_EQ(correction.jumpFrames, c.expectedJump) << "frame " << frame;
    }
    EXPECT_EQ(correction.wanted, c.expected);
}

INSTANTIATE_TEST_SUITE_P(WantedSampleCount, AudioFollowsTheVideoClock,
                         testing::Values(FollowCase{"AudioAheadIsStretched", 0, true, 0.021,
                                                    1152 + 8},  // 0.021 × 1152 ÷ 3
                                         FollowCase{"AudioBehindIsShrunk", 0, true, -0.021, 1152 - 8},
                                         FollowCase{"ClampedToOnePercent", 0, true, 0.05, 1164},
                                         FollowCase{"SteadyBandIsLeftAlone", 0, true, 0.012, 1152},
                                         FollowCase{"FarBehindLeavesFramesOut", 0, true, -0.3, 1152, 11},
                                         FollowCase{"FarAheadWaitsInSilence", 0, true, 0.3, 1152, -11},
                                         FollowCase{"NoAveragerNoCorrection", 0, false, 0.05, 1152},
                                         FollowCase{"AudioLeadingIsNotCorrected", -1, true, 0.05, 1152}),
                         [](const testing::TestParamInfo<FollowCase>& tested) { return tested.param.name; });

TEST(ChannelFallback, TriesFewerChannelsInTheFixedOrder)
{
    const std::vector<std::vector<int>> chains = {
        {8, 6, 4, 2, 1, 0}, {7, 6, 4, 2, 1, 0}, {5, 6}, {3, 6}, {2, 1, 0}, {1, 0}, {0, 0},
    };
    for (const auto& chain : chains)
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            EXPECT_EQ(nextChannelCount(chain[i]), chain[i + 1]) << "after " << chain[i];
}

}  // namespace
}  // namespace movira
