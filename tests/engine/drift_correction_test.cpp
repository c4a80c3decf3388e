#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "tests/engine/player_harness.h"

namespace movira::testing {
namespace {

constexpr size_t StereoSamplesPerSecond = 2 * 48000;

// What the sound had reached, and what the device had been given by then.
struct AudioMark {
    double pts = 0;  // the audio clock, in the file's time
    size_t played = 0;
};

// Waits until the audio clock has reached `pts`; the mark is read just after. False after a
// generous deadline.
bool waitForAudioAt(PlayerTest& test, PlayerController& player, double pts, AudioMark& mark)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!(player.readings().audioClockPts >= pts)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    mark = {player.readings().audioClockPts, test.playedSampleCount()};
    return true;
}

// The pictures keep the time, and the sound follows them. A device that takes its buffers slower
// than real time (the disk driver waits 40 ms for each 21.3 ms buffer) leaves the sound ever more
// behind the pictures: the decoder then hands the device fewer samples than the file holds (a
// stretch of at most a hundredth, and whole frames left out once the sound is far behind), about
// as many as the device takes in real time. Without that correction every second of the file would
// give the device a full second of samples.
TEST_F(PlayerTest, SoundBehindThePicturesIsShortenedToCatchUp)
{
    setenv("SDL_DISKAUDIODELAY", "40", 1);
    start("h264_aac.mp4");
    AudioMark from, to;
    ASSERT_TRUE(waitForAudioAt(*this, player_, 0.5, from)) << "the sound did not start";
    ASSERT_TRUE(waitForAudioAt(*this, player_, 2.5, to)) << "the sound did not go on";
    player_.stop();
    const double fileSamples = (to.pts - from.pts) * StereoSamplesPerSecond;
    const double share = static_cast<double>(to.played - from.played) / fileSamples;
    EXPECT_LT(share, 0.95) << "the device got " << share << " of the file's samples: nothing was corrected";
    // The device takes 21.3 ms of sound every 40 ms: in step it gets about 0.53 of the samples.
    EXPECT_GT(share, 0.45) << "more was cut than the sound was behind";
}

}  // namespace
}  // namespace movira::testing
