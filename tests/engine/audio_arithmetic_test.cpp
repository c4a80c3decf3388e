#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/channel_fallback.h"
#include "engine/drift_averager.h"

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
