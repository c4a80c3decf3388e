#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/engine/player_harness.h"

namespace movira::testing {
namespace {

constexpr auto PlayTimeout = 30s;
constexpr auto SeekTimeout = 10s;

std::vector<double> positionsOf(const std::vector<Report>& reports)
{
    std::vector<double> positions;
    for (const Report& r : reports)
        if (r.kind == PlayerReport::Position)
            positions.push_back(r.position);
    return positions;
}

// Where the song being heard is now, in seconds from the file's start.
double heardPosition(PlayerController& player)
{
    const PlaybackReadings now = player.readings();
    return now.audioClock - now.startTime;
}

// A request made while another is pending is dropped: wait until the reader took the last one.
bool waitUntilSeekTaken(PlayerController& player)
{
    const auto deadline = std::chrono::steady_clock::now() + SeekTimeout;
    while (player.isSeekPending()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The 70 s song with a cover picture: a skip of 30 s either way starts from the position being
// heard, not from the cover's clock (which stands at the picture's time).
TEST_F(PlayerTest, ThirtySecondSkipsOnASongWithACoverStartFromThePlayedPosition)
{
    // Positions are judged, not their pace: the song may play ahead of real time.
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    const double duration = start("long_cover.mp3");
    ASSERT_GT(duration, 65.0);
    player_.seekTo(20, static_cast<int>(duration));
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 25.0; }, PlayTimeout));
    ASSERT_TRUE(waitUntilSeekTaken(player_));
    for (const double delta : {30.0, -30.0}) {
        const double from = heardPosition(player_);
        ASSERT_FALSE(std::isnan(from));
        log_.clear();
        player_.seekBy(delta);
        const double target = from + delta;
        // The reader reports the target it seeks to, then the audio clock plays on from there.
        ASSERT_TRUE(
            log_.waitFor([target](const Report& r) { return r.position >= std::floor(target) + 5; }, PlayTimeout))
            << "no playback on from " << target << " s";
        const std::vector<double> positions = positionsOf(log_.reports());
        ASSERT_FALSE(positions.empty());
        EXPECT_NEAR(positions.front(), target, 1.0) << "skipped " << delta << " s from " << from << " s";
        for (const double position : positions)
            EXPECT_GE(position, std::floor(target) - 1) << "a position before the skip's target";
        ASSERT_TRUE(waitUntilSeekTaken(player_));
    }
    EXPECT_TRUE(log_.waitForEnd(duration, PlayTimeout));
}

// A raw H.264 stream has no duration: the opening says 0, the positions count up from 0 and the
// end comes at the furthest second played; no report carries a value outside the stream.
TEST_F(PlayerTest, AStreamWithoutADurationCountsUpAndEndsAtItsFurthestSecond)
{
    const double duration = start("raw.h264");
    EXPECT_EQ(duration, 0.0);
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.kind == PlayerReport::Ended; }, PlayTimeout));
    const std::vector<Report> reports = log_.reports();
    const std::vector<double> positions = positionsOf(reports);
    // Three seconds of pictures at 25 per second.
    EXPECT_EQ(positions, (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(reports.back().kind, PlayerReport::Ended);
    EXPECT_EQ(reports.back().position, 2.0);
    for (const Report& r : reports)
        EXPECT_EQ(r.duration, 0.0);
}

// Its positions count the time played: a seek two thirds into its bytes leaves about a second
// to play, so it ends a second or so after the seek instead of after all three.
TEST_F(PlayerTest, AStreamWithoutADurationSeeksByItsBytes)
{
    start("raw.h264");
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.kind == PlayerReport::Position; }, PlayTimeout));
    player_.setPaused(Paused::Yes);
    player_.seekToShare(2.0 / 3.0);
    ASSERT_TRUE(waitUntilSeekTaken(player_));
    player_.setPaused(Paused::No);
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.kind == PlayerReport::Ended; }, PlayTimeout));
    const std::vector<Report> reports = log_.reports();
    EXPECT_LE(reports.back().position, 1.0) << "played from the start instead of two thirds in";
    EXPECT_TRUE(std::is_sorted(reports.begin() + 1, reports.end(),
                               [](const Report& a, const Report& b) { return a.position < b.position; }));
}

// With no sound device a song plays silently, its samples taken at the pace of the silent output
// rather than swallowed at once: the audio clock runs, each second is reported in order before the
// end, the waveform gets the decoded samples and the end comes at the duration.
TEST_F(PlayerTest, ASongPlaysToItsEndWithoutASoundDevice)
{
    // The disk driver cannot create its file: no device opens.
    setenv("SDL_DISKAUDIOFILE", "/nonexistent-folder/movira-audio.raw", 1);
    const double duration = start("audio_only.wav");
    ASSERT_EQ(duration, 3.0);
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout)) << "no end reported";
    std::vector<std::pair<PlayerReport, double>> reports;
    for (const Report& r : log_.reports())
        reports.emplace_back(r.kind, r.position);
    const std::vector<std::pair<PlayerReport, double>> expected{{PlayerReport::Opened, 0.0},
                                                                {PlayerReport::Position, 0.0},
                                                                {PlayerReport::Position, 1.0},
                                                                {PlayerReport::Position, 2.0},
                                                                {PlayerReport::Ended, 3.0}};
    EXPECT_EQ(reports, expected) << "the seconds were not reported one by one before the end";
    EXPECT_GT(player_.readings().waveformWriteIndex, 0) << "the waveform got no samples";
}

}  // namespace
}  // namespace movira::testing
