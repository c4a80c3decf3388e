#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

#include "tests/engine/player_harness.h"

namespace movira::testing {
namespace {

constexpr auto PlayTimeout = 30s;
constexpr auto StepTimeout = 10s;

enum class Action {
    Pause,
    Resume,
    SeekToTarget,
    SeekToOne,
    WaitForSeekTaken,  // until the reader took the seek (and raised the step of a paused seek)
    WaitForStep,       // until a picture of the sought position was shown
};

struct Sequence {
    const char* name;
    const char* file;
    int target;  // the second every sequence seeks to last
    std::vector<Action> actions;
};

void PrintTo(const Sequence& tested, std::ostream* out)
{
    *out << tested.name;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class PauseSeekResume : public PlayerTest, public ::testing::WithParamInterface<Sequence> {
protected:
    void perform(Action action)
    {
        switch (action) {
        case Action::Pause:
            player_.setPaused(Paused::Yes);
            break;
        case Action::Resume:
            player_.setPaused(Paused::No);
            break;
        case Action::SeekToTarget:
            log_.clear();
            player_.seekTo(GetParam().target, seekRange_);
            break;
        case Action::SeekToOne:
            player_.seekTo(1, seekRange_);
            break;
        case Action::WaitForSeekTaken:
            ASSERT_TRUE(waitUntil([&] { return !player_.isSeekPending(); }, StepTimeout)) << "the seek was not taken";
            break;
        case Action::WaitForStep: {
            const double target = GetParam().target;
            ASSERT_TRUE(waitUntil(
                [&] {
                    const PlaybackReadings now = player_.readings();
                    return now.videoClockSerial == now.videoQueueSerial &&
                           now.videoClockPts - now.startTime >= target - 1;
                },
                StepTimeout))
                << "no picture of the sought position was shown";
            break;
        }
        }
    }

    int seekRange_ = 0;  // the file's duration in whole seconds, as the slider's range
};

// Whatever the order of pause, seek and resume, playback ends up playing from the sought
// position: the engine is not paused, the clocks run, and the positions go on from the target
// (the reader lands on the key frame before it) to the end.
TEST_P(PauseSeekResume, EndsPlayingFromTheSoughtPositionWithRunningClocks)
{
    const double duration = start(GetParam().file);
    seekRange_ = static_cast<int>(duration);
    const double target = GetParam().target;
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 1.0; }, PlayTimeout));
    for (const Action action : GetParam().actions) {
        perform(action);
        if (HasFatalFailure())
            return;
    }
    EXPECT_FALSE(player_.isPaused());
    ASSERT_TRUE(log_.waitFor([target](const Report& r) { return r.position == target + 1; }, PlayTimeout))
        << "playback did not go on from the sought position";
    const PlaybackReadings playing = player_.readings();
    EXPECT_FALSE(playing.inputPaused) << "the reader still holds the input paused";
    for (const bool clockPaused : {playing.audioClockPaused, playing.videoClockPaused, playing.externalClockPaused})
        EXPECT_FALSE(clockPaused);
    const double before = playing.masterClock;
    EXPECT_TRUE(waitUntil([&] { return player_.readings().masterClock >= before + 0.2; }, StepTimeout))
        << "the clock stands";
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout));
    // The reader lands on the key frame before the target (one each second): the seek reports the
    // target, the pictures from that key frame may show the second before it, and from the target
    // on the positions rise one by one to the end.
    const std::vector<Report> reports = log_.reports();
    for (const Report& r : reports)
        EXPECT_GE(r.position, target - 1) << "a position before the sought one";
    const auto landed = std::find_if(reports.begin(), reports.end(),
                                     [target](const Report& r) { return r.position == target; });
    ASSERT_NE(landed, reports.end()) << "the target was never reported";
    auto lastBefore = std::find_if(reports.rbegin(), reports.rend(),
                                   [target](const Report& r) { return r.position < target; });
    const auto rising = lastBefore == reports.rend() ? reports.begin() : lastBefore.base();
    std::vector<double> seconds;
    for (auto r = rising; r != reports.end(); ++r)
        if (r->kind == PlayerReport::Position)
            seconds.push_back(r->position);
    // The second in which the file ends, when it is a part of one, may end before it is reported.
    std::vector<double> expected;
    for (double s = target; s < std::floor(duration); ++s)
        expected.push_back(s);
    if (seconds.size() == expected.size() + 1 && seconds.back() == std::floor(duration))
        seconds.pop_back();
    EXPECT_EQ(seconds, expected) << "the positions after landing did not rise one by one to the end";
}

using enum Action;

INSTANTIATE_TEST_SUITE_P(
    Orders, PauseSeekResume,
    ::testing::Values(
        Sequence{"PauseSeekResumeAfterTheStep", "h264_aac.mp4", 3, {Pause, SeekToTarget, WaitForStep, Resume}},
        Sequence{"PauseSeekResumeDuringTheStep", "h264_aac.mp4", 3, {Pause, SeekToTarget, WaitForSeekTaken, Resume}},
        Sequence{"PauseSeekResumeAtOnce", "h264_aac.mp4", 3, {Pause, SeekToTarget, Resume}},
        Sequence{"SeekPauseResume", "h264_aac.mp4", 3, {SeekToTarget, Pause, Resume}},
        Sequence{"PauseResumeSeek", "h264_aac.mp4", 3, {Pause, Resume, SeekToTarget}},
        Sequence{"PauseTwoSeeksResume",
                 "h264_aac.mp4",
                 3,
                 {Pause, SeekToOne, WaitForSeekTaken, SeekToTarget, WaitForStep, Resume}},
        Sequence{"PauseSeekPauseResume", "h264_aac.mp4", 3, {Pause, SeekToTarget, Pause, Resume}},
        // Without moving pictures there is no step to wait for.
        Sequence{"SongPauseSeekResume", "long_cover.mp3", 60, {Pause, SeekToTarget, Resume}},
        Sequence{"SongPauseTwoSeeksResume",
                 "long_cover.mp3",
                 60,
                 {Pause, SeekToOne, WaitForSeekTaken, SeekToTarget, Resume}},
        Sequence{"SongSeekPauseResume", "long_cover.mp3", 60, {SeekToTarget, Pause, Resume}}),
    [](const ::testing::TestParamInfo<Sequence>& tested) { return tested.param.name; });

}  // namespace
}  // namespace movira::testing
