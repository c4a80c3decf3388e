#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "engine/audio/channel_fallback.h"
#include "engine/sync/drift_averager.h"
#include "engine/core/playback_state.h"
#include "engine/sync/sync_state.h"

namespace movira {
namespace {

struct WantedCase {
    double diff;  // audio minus master, seconds, the same for every frame
    int n;
    int expected;
};

// k = diff × n ÷ 0.5 s, rounded, within n × 90 ÷ 100 and n × 110 ÷ 100; from the first frame on.
TEST(WantedSampleCount, CorrectsInProportionWithinTenPercent)
{
    const std::vector<WantedCase> cases = {
        {0.0, 1024, 1024},
        {0.01, 1024, 1044},        // 1024 + 20.48
        {-0.005, 1024, 1014},      // 1024 - 10.24
        {0.2, 1152, 1267},         // 1152 + 460.8, lowered to 1267.2
        {-0.2, 1152, 1036},        // raised to 1036.8
        {0.01, 65535, 66846},      // 65535 + 1310.7: a large FLAC frame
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
    // A lasting 20 ms would ask for 41 samples more.
    EXPECT_LE(std::abs(wanted - 1024), 6);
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
        EXPECT_EQ(averager.wantedCount(0.01, 1024), 1044);
    }
}

struct FollowCase {
    const char* name;
    int videoIndex;        // -1: the file has no video, so the audio leads
    bool averagerLinked;
    double audioMinusVideo;
    int expected;          // for frames of 1152 samples at 44.1 kHz
};

void PrintTo(const FollowCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class AudioFollowsTheVideoClock : public testing::TestWithParam<FollowCase> {};

// The audio side asks for each frame's sample count through the sync state: only while the video
// clock leads and an averager is linked does a lasting difference change it, and audio ahead of the
// pictures is played longer.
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

    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(wantedSampleCount(*sync, 1152), c.expected) << "frame " << frame;
}

INSTANTIATE_TEST_SUITE_P(
    WantedSampleCount, AudioFollowsTheVideoClock,
    testing::Values(FollowCase{"AudioAheadIsStretched", 0, true, 0.002, 1152 + 5},  // 0.002 × 1152 ÷ 0.5
                    FollowCase{"AudioBehindIsShrunk", 0, true, -0.002, 1152 - 5},
                    FollowCase{"ClampedToTenPercent", 0, true, 0.05, 1267},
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
