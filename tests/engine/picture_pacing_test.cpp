#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/engine/player_harness.h"

namespace movira::testing {
namespace {

constexpr auto PlayTimeout = 30s;
constexpr double FrameSeconds = 1.0 / 25;  // the generated pictures' rate
constexpr auto PauseLength = 500ms;
// Pictures that may come late on a machine busy with other work, per stretch of playback.
constexpr double LateShare = 0.1;

// A picture as it went on screen: its time in the file and when the video clock took it.
struct Shown {
    double pts;
    double at;  // seconds on the test's steady clock
};

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Watches the video clock, which the refresh sets to each picture it puts on screen, and notes
// every new picture with the moment it was seen.
class PictureWatch {
public:
    explicit PictureWatch(const PlayerController& player) : player_(player), thread_([this] { watch(); }) {}
    ~PictureWatch()
    {
        stop_ = true;
        thread_.join();
    }
    PictureWatch(const PictureWatch&) = delete;
    PictureWatch& operator=(const PictureWatch&) = delete;

    std::vector<Shown> shown() const
    {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    size_t count() const
    {
        std::lock_guard lock(mutex_);
        return shown_.size();
    }

private:
    void watch()
    {
        double last = NAN;
        while (!stop_) {
            const double pts = player_.readings().videoClockPts;
            if (!std::isnan(pts) && pts != last) {
                std::lock_guard lock(mutex_);
                shown_.push_back({pts, steadySeconds()});
                last = pts;
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    const PlayerController& player_;
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// In a stretch of continuous playback each picture is seen at its presentation time, within a
// frame either way: the difference between when it was seen and its time in the file stays the
// same, but for the few that a busy machine makes late. Pictures shown all at once, or at another
// pace, have differences that spread over the whole stretch.
void expectPaced(const std::vector<Shown>& stretch, const char* which)
{
    ASSERT_GE(stretch.size(), 10u) << which << ": too few pictures seen";
    std::vector<double> offsets;
    for (const Shown& s : stretch)
        offsets.push_back(s.at - s.pts);
    std::vector<double> sorted = offsets;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto outside = std::count_if(offsets.begin(), offsets.end(),
                                       [median](double o) { return std::abs(o - median) > FrameSeconds; });
    EXPECT_LE(double(outside), LateShare * double(offsets.size()))
        << which << ": " << outside << " of " << offsets.size() << " pictures off their presentation time";
}

// Five seconds of 25 pictures a second, with a pause of half a second after the second second.
TEST_F(PlayerTest, PicturesKeepTheirPresentationTimesAndTheirPaceAfterAPause)
{
    const double duration = start("h264_aac.mp4");
    ASSERT_EQ(duration, 5.0);
    PictureWatch watch(player_);
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 2.0; }, PlayTimeout));
    player_.setPaused(Paused::Yes);
    const size_t beforePause = watch.count();
    std::this_thread::sleep_for(PauseLength);  // the length of the user's pause, not a wait for anything
    const size_t duringPause = watch.count() - beforePause;
    player_.setPaused(Paused::No);
    const double resumedAt = steadySeconds();
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout));

    const std::vector<Shown> shown = watch.shown();
    // A picture that was due as the pause came may still go on screen.
    EXPECT_LE(duringPause, 1u) << "pictures went on while paused";
    const auto resumed = std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.at >= resumedAt; });
    const std::vector<Shown> before(shown.begin(), resumed);
    const std::vector<Shown> after(resumed, shown.end());
    expectPaced(before, "before the pause");
    expectPaced(after, "after the pause");
    ASSERT_FALSE(after.empty());
    EXPECT_GE(after.back().pts, duration - 2 * FrameSeconds) << "the last pictures were not shown";
}

}  // namespace
}  // namespace movira::testing
