// A long session gives back what each file took: after twenty rounds of open, play, seek, pause,
// resume and stop, the process holds the descriptors and threads it held before the first.
#include <gtest/gtest.h>

#include "tests/engine/player_harness.h"
#include "tests/engine/waiting.h"

namespace movira::testing {
namespace {

constexpr int Cycles = 20;
constexpr int MediaSeconds = 5;  // h264_aac.mp4's length: the slider's range

TEST_F(PlayerTest, DescriptorsAndThreadsReturnToWhereTheyStartedAfterTwentyCycles)
{
    const int descriptors = census::openDescriptors();
    const int threads = test::settledThreadCount();
    ASSERT_GT(threads, 0) << "the threads before the cycles did not come to rest";
    for (int cycle = 0; cycle < Cycles; ++cycle) {
        ASSERT_EQ(player_.open(mediaPath("h264_aac.mp4"), DisplayMode::Automatic), 1);
        log_.clear();
        player_.setPaused(Paused::No);
        ASSERT_TRUE(log_.waitFor([](const Report&) { return true; }, 10s)) << "cycle " << cycle << " never played";
        player_.seekTo(3, MediaSeconds);
        ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 3.0; }, 10s)) << "cycle " << cycle;
        player_.setPaused(Paused::Yes);
        player_.setPaused(Paused::No);
        player_.stop();
    }
    EXPECT_TRUE(test::threadCountFallsTo(threads)) << census::threadCount() << " threads, " << threads << " before";
    EXPECT_TRUE(test::countReturnsTo(census::openDescriptors, descriptors))
        << census::openDescriptors() << " descriptors, " << descriptors << " before";
}

}  // namespace
}  // namespace movira::testing
