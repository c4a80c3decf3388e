// Pictures at real-time pace, through a pause: each picture of the file goes on screen once, in
// order, and a pause holds them. How close to its presentation time each one comes is measured by
// bench/pacing_bench, not judged here.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "tests/engine/player_harness.h"
#include "tests/engine/waiting.h"
#include "tools/clock_watch/video_clock_watch.h"

namespace movira::testing {
namespace {

constexpr auto PlayTimeout = 30s;
constexpr double FrameSeconds = 1.0 / 25;  // the generated pictures' rate
constexpr int PictureCount = 125;          // five seconds of them
constexpr auto PauseLength = 500ms;

// Five seconds of 25 pictures a second, with a pause of half a second after the second second.
TEST_F(PlayerTest, EveryPictureIsShownOnceInOrderAndAPauseHoldsThem)
{
    const double duration = start("h264_aac.mp4");
    ASSERT_EQ(duration, 5.0);
    watch::VideoClockWatch watch(player_);
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 2.0; }, PlayTimeout));
    player_.setPaused(Paused::Yes);
    // At rest, whatever the refresh could still do without being woken it has done.
    ASSERT_TRUE(test::otherThreadsAllAsleep()) << "playback did not come to rest after the pause";
    // The refresh's own count: the watch may see the last picture before the pause a moment late.
    const int drawnAtPause = player_.readings().picturesDrawn;
    const double ptsAtPause = player_.readings().videoClockPts;
    std::this_thread::sleep_for(PauseLength);  // the length of the user's pause, not a wait for anything
    EXPECT_EQ(player_.readings().picturesDrawn, drawnAtPause) << "pictures went on while paused";
    EXPECT_EQ(player_.readings().videoClockPts, ptsAtPause) << "the video clock's picture changed while paused";
    player_.setPaused(Paused::No);
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout));
    const PlaybackReadings ended = player_.readings();

    // The refresh draws every picture, late or not: none is left out and none drawn twice.
    EXPECT_EQ(ended.picturesDrawn, PictureCount) << "pictures were left out or drawn again";
    const std::vector<watch::ShownPicture> shown = watch.shown();
    ASSERT_GE(shown.size(), 2u);
    const auto backwards = std::adjacent_find(shown.begin(), shown.end(),
                                              [](const watch::ShownPicture& a, const watch::ShownPicture& b) {
                                                  return b.pts <= a.pts;
                                              });
    EXPECT_EQ(backwards, shown.end()) << "a picture went on screen after one that comes later in the file";
    EXPECT_GT(shown.back().pts, ptsAtPause) << "no picture after the pause";
    EXPECT_GE(shown.back().pts, duration - 2 * FrameSeconds) << "the last pictures were not shown";
}

}  // namespace
}  // namespace movira::testing
