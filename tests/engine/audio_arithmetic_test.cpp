#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "engine/channel_fallback.h"
#include "engine/drift_averager.h"
#include "engine/playback_state.h"
#include "engine/sync_state.h"

namespace movira {
namespace {

// An averager that has seen enough frames to correct, with a 10 ms threshold.
DriftAverager settledAverager(double diff, int n, int rate)
{
    DriftAverager averager;
    averager.threshold = 0.01;
    for (int i = 0; i < DriftAverager::SettleCount; ++i)
        EXPECT_EQ(averager.wantedCount(diff, n, rate), n) << "still settling at frame " << i;
    return averager;
}

struct WantedCase {
    double diff;
    int n;
    int rate;
    int expected;
};

TEST(WantedSampleCount, CorrectsALastingDriftWithinTenPercent)
{
    const std::vector<WantedCase> cases = {
        {0.05, 1152, 44100, 1267},    // 1152 + 2205, lowered to n × 110 ÷ 100
        {-0.05, 1152, 44100, 1036},   // raised to n × 90 ÷ 100
        {0.02, 1024, 48000, 1126},    // 1024 + 960, lowered to 1126
        {0.001, 1024, 48000, 1024},   // averaged difference below the threshold
    };
    for (const WantedCase& c : cases) {
        DriftAverager averager = settledAverager(c.diff, c.n, c.rate);
        EXPECT_EQ(averager.wantedCount(c.diff, c.n, c.rate), c.expected) << "diff " << c.diff;
    }
}

TEST(WantedSampleCount, SmallCorrectionIsNotClamped)
{
    DriftAverager averager = settledAverager(0.002, 1000, 48000);
    averager.threshold = 0.0;
    EXPECT_EQ(averager.wantedCount(0.002, 1000, 48000), 1000 + 96);
}

TEST(WantedSampleCount, UnknownOrHugeDifferenceResetsTheAverage)
{
    for (double diff : {std::nan(""), 10.0, -12.5}) {
        DriftAverager averager = settledAverager(0.05, 1152, 44100);
        EXPECT_EQ(averager.wantedCount(diff, 1152, 44100), 1152);
        EXPECT_EQ(averager.count, 0);
        EXPECT_EQ(averager.cumulativeDifference, 0.0);
        // After a reset the averager settles again before it corrects.
        EXPECT_EQ(averager.wantedCount(0.05, 1152, 44100), 1152);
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
    averager.threshold = 0.001;
    averager.syncState = sync.get();
    if (c.averagerLinked)
        sync->averager = &averager;

    for (int i = 0; i < DriftAverager::SettleCount; ++i)
        ASSERT_EQ(wantedSampleCount(*sync, 1152, 44100), 1152) << "still settling at frame " << i;
    EXPECT_EQ(wantedSampleCount(*sync, 1152, 44100), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    WantedSampleCount, AudioFollowsTheVideoClock,
    testing::Values(FollowCase{"AudioAheadIsStretched", 0, true, 0.002, 1152 + 88},
                    FollowCase{"AudioBehindIsShrunk", 0, true, -0.002, 1152 - 88},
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
