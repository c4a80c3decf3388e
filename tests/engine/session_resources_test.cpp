// A long session gives back what each file took: after twenty rounds of open, play, seek, pause,
// resume and stop, the process holds the descriptors and threads it held before the first.
#include <gtest/gtest.h>

#include "engine/player/seek_request.h"
#include "tests/engine/player_harness.h"
#include "tests/engine/waiting.h"

namespace movira::testing {
namespace {

constexpr int Cycles = 20;

TEST_F(PlayerTest, DescriptorsAndThreadsReturnToWhereTheyStartedAfterTwentyCycles)
{
    const int descriptors = census::openDescriptors();
    const int threads = census::threadCount();
    for (int cycle = 0; cycle < Cycles; ++cycle) {
        ASSERT_EQ(player_.open(mediaPath("h264_aac.mp4"), DisplayMode::Automatic), 1);
        log_.clear();
        player_.resume();
        ASSERT_TRUE(log_.waitFor([](const Report&) { return true; }, 10s)) << "cycle " << cycle << " never played";
        seekToSecond(*player_.playback(), 3);
        ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 3.0; }, 10s)) << "cycle " << cycle;
        player_.pause();
        player_.resume();
        player_.stop();
    }
    EXPECT_TRUE(test::threadCountFallsTo(threads)) << census::threadCount() << " threads, " << threads << " before";
    EXPECT_TRUE(test::countReturnsTo(census::openDescriptors, descriptors))
        << census::openDescriptors() << " descriptors, " << descriptors << " before";
}

}  // namespace
}  // namespace movira::testing
