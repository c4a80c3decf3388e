#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "engine/audio/channel_fallback.h"
#include "engine/core/playback_state.h"
#include "engine/sync/drift_averager.h"
#include "engine/sync/sync_state.h"

namespace movira {
namespace {

struct WantedCase {
    double diff;  // audio minus master, seconds, the same for every frame
    int n;
    int expected;
};

// Inside the steady band (10 ms) nothing; beyond it k = diff × n ÷ 2 s, rounded, within n × 99 ÷ 100
// and n × 101 ÷ 100; from the first frame on.
TEST(WantedSampleCount, CorrectsInProportionWithinOnePercent)
{
    const std::vector<WantedCase> cases = {
        {0.0, 1024, 1024},     {0.008, 1024, 1024},  // the jitter of callbacks and draws
        {-0.008, 1024, 1024},  {0.015, 1024, 1032},  // 1024 + 7.68
        {-0.015, 1024, 1016},                        // 1024 - 7.68
        {0.05, 1152, 1163},                          // 1152 + 28.8, lowered to 1163.52
        {-0.05, 1152, 1140},                         // raised to 1140.48
        {0.015, 65535, 66027},                       // 65535 + 491.5: a large FLAC frame
    };
    for (const WantedCase& c : cases) {
        DriftAverager averager;
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(averager.wantedCount(c.diff, c.n), c.expected) << "diff " << c.diff << ", frame " << frame;
    }
}

TEST(WantedSampleCount, SmoothsTheJitterOfSingleFrames)
{
    DriftAverager averager;
    int wanted = 0;
    for (int frame = 0; frame < 200; ++frame)
        wanted = averager.wantedCount(frame % 2 ? 0.02 : -0.02, 1024);
    // A lasting 20 ms would ask for 10 samples more.
    EXPECT_EQ(wanted, 1024);
}

// After a seek the clocks are unknown for a while; the average then starts from the first new
// difference alone instead of mixing it with the old position's.
TEST(WantedSampleCount, UnknownOrHugeDifferenceRestartsTheAverage)
{
    for (double diff : {std::nan(""), 10.0, -12.5}) {
        DriftAverager averager;
        for (int frame = 0; frame < 10; ++frame)
            averager.wantedCount(0.2, 1024);
        EXPECT_EQ(averager.wantedCount(diff, 1024), 1024);
        EXPECT_FALSE(averager.primed);
        EXPECT_EQ(averager.wantedCount(0.015, 1024), 1032);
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
    const double frameSeconds = 1024.0 / 48000;
    const std::vector<JumpCase> cases = {
        {0.079, 0}, {-0.079, 0}, {0.2, -9}, {-0.2, 9}, {-1.0, 47}, {0.5, -23},
    };
    for (const JumpCase& c : cases) {
        DriftAverager averager;
        const AudioCorrection correction = averager.correct(c.diff, 1024, frameSeconds);
        EXPECT_EQ(correction.jumpFrames, c.expectedJump) << "diff " << c.diff;
        if (c.expectedJump != 0) {
            EXPECT_EQ(correction.wanted, 1024) << "a jumping frame is not stretched too";
            EXPECT_FALSE(averager.primed);
        } else {
            EXPECT_EQ(correction.wanted, c.diff > 0 ? 1034 : 1013) << "diff " << c.diff;
        }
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

    for (int frame = 0; frame < 3; ++frame) {
        const AudioCorrection correction = audioCorrection(*sync, 1152, 1152.0 / 44100);
        EXPECT_EQ(correction.wanted, c.expected) << "frame " << frame;
        EXPECT_EQ(correction.jumpFrames, c.expectedJump) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(WantedSampleCount, AudioFollowsTheVideoClock,
                         testing::Values(FollowCase{"AudioAheadIsStretched", 0, true, 0.015,
                                                    1152 + 9},  // 0.015 × 1152 ÷ 2
                                         FollowCase{"AudioBehindIsShrunk", 0, true, -0.015, 1152 - 9},
                                         FollowCase{"ClampedToOnePercent", 0, true, 0.05, 1163},
                                         FollowCase{"SteadyBandIsLeftAlone", 0, true, 0.004, 1152},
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
