/*
 * Feeds a stall watch hand-picked clock times in microseconds and checks when it reports that the
 * audio callback has stopped. The checks in one test build on what the watch remembers from the
 * earlier ones, so their order and times matter.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_stall_watch.h"
#include "engine/core/playback_state.h"

namespace movira {
namespace {

constexpr int64_t Second = 1'000'000;

// A started audio queue holds its flush marker: there is something for the callback to take.
class AudioStallWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        playback_ = PlaybackState::create();
        ASSERT_TRUE(playback_);
        playback_->audioQueue.start();
    }

    std::unique_ptr<PlaybackState> playback_;
    AudioStallWatch watch_;
};

TEST_F(AudioStallWatchTest, CallbacksThatStopWithPacketsWaitingAreAStall)
{
    EXPECT_FALSE(watch_.stalled(*playback_, 10 * Second));
    playback_->callbackTime = 10 * Second;
    EXPECT_FALSE(watch_.stalled(*playback_, 11 * Second)) << "a callback came";
    EXPECT_FALSE(watch_.stalled(*playback_, 12 * Second));
    // One microsecond more than two seconds after the 11-second check, the first to see the new
    // callback time.
    EXPECT_TRUE(watch_.stalled(*playback_, 13 * Second + 1));
}

TEST_F(AudioStallWatchTest, PausedEmptyOrGivenUpAudioIsNoStall)
{
    EXPECT_FALSE(watch_.stalled(*playback_, 0 * Second + 1));
    playback_->paused = true;
    EXPECT_FALSE(watch_.stalled(*playback_, 5 * Second));
    playback_->paused = false;
    EXPECT_FALSE(watch_.stalled(*playback_, 6 * Second)) << "the wait restarts after a pause";
    playback_->audioQueue.flush();
    EXPECT_FALSE(watch_.stalled(*playback_, 9 * Second)) << "nothing waits in the queue";
    // Puts an entry back, so that the abort and not an empty queue is what this last check meets.
    playback_->audioQueue.putFlushMarker();
    playback_->audioQueue.abort();
    EXPECT_FALSE(watch_.stalled(*playback_, 12 * Second)) << "the audio was given up already";
}

}  // namespace
}  // namespace movira
