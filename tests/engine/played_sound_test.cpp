#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <utility>
#include <vector>

#include "tests/engine/player_harness.h"

namespace movira::testing {
namespace {

constexpr auto PlayTimeout = 30s;
constexpr double FullScale = 32767.0;
constexpr double ToneAmplitude = 0.5;  // of full scale, as generated
constexpr double ToneFrequency = 1000.0;
constexpr double FileSeconds = 3.0;
// Below this a sample counts as silence (lossy coding leaves a little noise).
constexpr int SilenceLimit = 64;
// The standard downmix gains: a centre channel reaches each side at -3 dB, and a 5.1 mix is
// scaled down so that full scale on every front and side channel does not clip: 1 ÷ (1 + 2 × 0.7071).
constexpr double CentreGain = 0.70710678;
constexpr double SurroundNormalisation = 1.0 / (1.0 + 2.0 * CentreGain);

struct SoundCase {
    const char* name;
    const char* file;
    const char* forcedChannels;  // null: the device takes the file's own channels
    int channels;                // of the device
    int rate;                    // of the device, the file's own
    std::vector<double> levels;  // peak of each device channel, of full scale; 0 is silent
};

void PrintTo(const SoundCase& tested, std::ostream* out)
{
    *out << tested.name;
}

std::vector<int16_t> channelOf(const std::vector<int16_t>& samples, int channels, int channel)
{
    std::vector<int16_t> one;
    for (size_t i = channel; i < samples.size(); i += channels)
        one.push_back(samples[i]);
    return one;
}

// Where the sound starts and ends among the played samples of all channels (in sample frames).
std::pair<size_t, size_t> soundSpan(const std::vector<int16_t>& samples, int channels)
{
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > SilenceLimit) {
            first = std::min(first, i / channels);
            last = i / channels;
        }
    }
    return {first, last + 1};
}

// Sign changes in [begin, end): two per period of a tone.
int zeroCrossings(const std::vector<int16_t>& samples, size_t begin, size_t end)
{
    int crossings = 0;
    bool positive = samples[begin] > 0;
    for (size_t i = begin + 1; i < end; ++i) {
        if (samples[i] == 0 || (samples[i] > 0) == positive)
            continue;
        positive = samples[i] > 0;
        ++crossings;
    }
    return crossings;
}

class PlayedSound : public PlayerTest, public ::testing::WithParamInterface<SoundCase> {};

// The device plays at the file's own rate, in its channel layout or in the one forced on it: the
// tone keeps its pitch and lasts as long as in the file, and each channel carries what the layout
// gives it.
TEST_P(PlayedSound, HasThePitchLengthAndChannelsOfTheFile)
{
    const SoundCase& c = GetParam();
    if (c.forcedChannels)
        setenv("SDL_AUDIO_CHANNELS", c.forcedChannels, 1);
    const double duration = start(c.file);
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout)) << "no end reported";
    player_.stop();
    const std::vector<int16_t> samples = playedSamples();
    ASSERT_EQ(samples.size() % c.channels, 0u) << "not whole frames of " << c.channels << " channels";

    const auto [first, end] = soundSpan(samples, c.channels);
    ASSERT_LT(first, end) << "nothing but silence was played";
    EXPECT_NEAR(double(end - first), FileSeconds * c.rate, 0.03 * FileSeconds * c.rate) << "the tone's length";
    // Two seconds from a quarter second into the tone.
    const size_t windowBegin = first + c.rate / 4;
    const size_t windowEnd = windowBegin + 2 * c.rate;
    ASSERT_LE(windowEnd, end);
    for (int channel = 0; channel < c.channels; ++channel) {
        const std::vector<int16_t> played = channelOf(samples, c.channels, channel);
        const int peak = peakOf(played, windowBegin, windowEnd);
        const double level = c.levels[channel];
        if (level == 0.0) {
            EXPECT_LE(peak, SilenceLimit) << "channel " << channel << " should be silent";
            continue;
        }
        EXPECT_NEAR(peak, level * FullScale, 0.05 * level * FullScale) << "channel " << channel;
        EXPECT_NEAR(zeroCrossings(played, windowBegin, windowEnd), 2 * 2 * ToneFrequency, 8)
            << "channel " << channel << ": the pitch over two seconds";
    }
}

INSTANTIATE_TEST_SUITE_P(
    GeneratedMedia, PlayedSound,
    ::testing::Values(
        SoundCase{"MonoAtItsOwnRate", "tone_mono_44k.mp3", nullptr, 1, 44100, {ToneAmplitude}},
        SoundCase{"MonoOnBothSidesOfAStereoDevice",
                  "tone_mono_44k.mp3",
                  "2",
                  2,
                  44100,
                  {ToneAmplitude * CentreGain, ToneAmplitude* CentreGain}},
        SoundCase{"SurroundKeepsItsCentreChannel", "tone_5_1.wav", nullptr, 6, 48000, {0, 0, ToneAmplitude, 0, 0, 0}},
        SoundCase{"SurroundDownmixedToStereo",
                  "tone_5_1.wav",
                  "2",
                  2,
                  48000,
                  {ToneAmplitude * CentreGain * SurroundNormalisation,
                   ToneAmplitude* CentreGain* SurroundNormalisation}}),
    [](const ::testing::TestParamInfo<SoundCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace movira::testing
