#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/media_fixtures.h"
#include "tests/engine/player_harness.h"

namespace movira::testing {
namespace {

constexpr auto PlayTimeout = 30s;
constexpr int Rate = 48000;
constexpr double FullScale = 32767.0;
constexpr int SilenceLimit = 64;

struct DeviceCase {
    const char* name;
    std::vector<double> fileLevels;    // the tone's peak on each channel of the file
    int deviceChannels;                // what the device takes
    std::vector<double> playedLevels;  // the peak on each channel the device played
};

void PrintTo(const DeviceCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class DeviceChannels : public PlayerTest, public ::testing::WithParamInterface<DeviceCase> {};

// SDL's device takes 1, 2, 4 or 6 channels. A file of another count opens it with the next count
// that works, and the sound is converted to that count, not left in the file's: the device's
// file holds whole frames of its own count, as long as the file, each front channel carrying its
// own tone and the added ones silent.
TEST_P(DeviceChannels, PlayTheFileInTheCountTheDeviceOpenedWith)
{
    const DeviceCase& c = GetParam();
    // Content is judged here, not pace: the disk driver may run ahead of real time.
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    test::ScratchFolder folder;
    const std::string path = folder.file("tone.wav");
    test::writeToneWav(path, c.fileLevels);
    ASSERT_EQ(player_.open(path, DisplayMode::Automatic), 1);
    player_.setPaused(Paused::No);
    ASSERT_TRUE(log_.waitForEnd(1.0, PlayTimeout)) << "no end reported";
    player_.stop();

    const std::vector<int16_t> samples = playedSamples();
    const auto frames = samples.size() / c.deviceChannels;
    ASSERT_EQ(samples.size() % c.deviceChannels, 0u) << "not whole frames of " << c.deviceChannels << " channels";
    // What the device took past the tone's end is silence.
    EXPECT_GE(frames, size_t(Rate));
    for (int channel = 0; channel < c.deviceChannels; ++channel) {
        int peak = 0;
        size_t firstSound = frames, lastSound = 0;
        for (size_t frame = 0; frame < frames; ++frame) {
            const int sample = std::abs(int(samples[frame * c.deviceChannels + channel]));
            peak = std::max(peak, sample);
            if (sample > SilenceLimit) {
                firstSound = std::min(firstSound, frame);
                lastSound = frame;
            }
        }
        const double level = c.playedLevels[channel];
        if (level == 0.0) {
            EXPECT_LE(peak, SilenceLimit) << "channel " << channel << " should be silent";
            continue;
        }
        EXPECT_NEAR(peak, level * FullScale, 0.02 * level * FullScale) << "channel " << channel;
        EXPECT_NEAR(double(lastSound + 1 - firstSound), double(Rate), 0.02 * Rate)
            << "channel " << channel << ": the tone's length";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, DeviceChannels,
    ::testing::Values(DeviceCase{"MonoAsItIs", {0.5}, 1, {0.5}},
                      DeviceCase{"ThreeChannelsOnSix", {0.5, 0.25, 0.0}, 6, {0.5, 0.25, 0, 0, 0, 0}},
                      DeviceCase{"FiveChannelsOnSix", {0.5, 0.25, 0.0, 0.0, 0.0}, 6, {0.5, 0.25, 0, 0, 0, 0}},
                      DeviceCase{"SixChannelsAsTheyAre", {0.5, 0.25, 0, 0, 0, 0}, 6, {0.5, 0.25, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<DeviceCase>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace movira::testing
