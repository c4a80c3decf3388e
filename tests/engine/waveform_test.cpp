/*
 * Tests the audio waveform display, from the ring of recent samples up to the pixels. The first
 * tests check single steps with fixed numbers: storing samples, scaling one to a column, the delay
 * behind the write position and the search for a start at a zero crossing. The drawing tests then
 * check what AudioVisualiser puts on a 400 by 300 SDL surface. Ring positions count samples while
 * delays count frames, so with two channels a delay of 400 reaches back 800 positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/audio/audio_visualiser.h"
#include "engine/core/sample_ring.h"

namespace movira {
namespace {

TEST(SampleRing, AppendsWholeSamplesAndWrapsAtItsEnd)
{
    auto ring = std::make_unique<SampleRing>();
    // Starting two places before the end splits the append: two samples fill the last places and
    // two go to the ring's beginning.
    ring->writeIndex = SampleRing::Capacity - 2;
    const int16_t samples[] = {1, 2, 3, 4};
    ring->append(reinterpret_cast<const uint8_t*>(samples), 9);  // the odd byte is not a sample
    EXPECT_EQ(ring->at(SampleRing::Capacity - 2), 1);
    EXPECT_EQ(ring->at(SampleRing::Capacity - 1), 2);
    EXPECT_EQ(ring->at(0), 3);
    EXPECT_EQ(ring->at(1), 4);
    EXPECT_EQ(ring->writeIndex, 2);
}

struct ColumnCase {
    int16_t sample;
    WaveColumn expected;
};

class WaveColumnTest : public testing::TestWithParam<ColumnCase> {};

TEST_P(WaveColumnTest, HangsBelowTheCentreForPositiveSamples)
{
    const WaveColumn c = waveColumn(GetParam().sample, 67, 75);
    EXPECT_EQ(c.top, GetParam().expected.top);
    EXPECT_EQ(c.height, GetParam().expected.height);
}

// 32767 * 67 / 32768 is just under 67 and gives 66 rows, while -32768 gives the full 67 and starts
// at 75 - 67 = 8. The -1 case expects one row: the scaled value is rounded down, since rounding
// towards zero would leave the column empty.
INSTANTIATE_TEST_SUITE_P(Amplitude67, WaveColumnTest,
                         testing::Values(ColumnCase{32767, {75, 66}}, ColumnCase{-32768, {8, 67}},
                                         ColumnCase{0, {75, 0}}, ColumnCase{-1, {74, 1}}));

struct DelayCase {
    int writeBufferBytes, channels;
    int64_t callbackTimeUs, nowUs;
    int expected;
};

class WaveDelay : public testing::TestWithParam<DelayCase> {};

TEST_P(WaveDelay, CountsUnplayedFramesPlusTwoWidths)
{
    const DelayCase& c = GetParam();
    EXPECT_EQ(waveDelay(c.writeBufferBytes, c.channels, c.callbackTimeUs, c.nowUs, 48000, 400), c.expected);
}

// 4096 bytes of 16-bit stereo are 1024 frames, and two widths of 400 add 800. In the second case
// 10 ms have passed since the callback, so 480 frames at 48 kHz count as played. In the third a
// whole second would take away 48000 frames, so the result is held at 400.
INSTANTIATE_TEST_SUITE_P(Cases, WaveDelay,
                         testing::Values(DelayCase{4096, 2, 0, 5'000'000, 1024 + 800},  // no callback yet
                                         DelayCase{4096, 2, 1'000'000, 1'010'000, 1024 - 480 + 800},
                                         DelayCase{4096, 2, 1'000'000, 2'000'000, 400},  // at least a width
                                         DelayCase{4096, 1, 0, 0, 2048 + 800}));

// With no crossing the score stays INT_MIN and the start is simply 2 * 400 samples back: 1000 -
// 800 = 200. From write index 0 it wraps to the ring's end instead of going negative.
TEST(FindWaveStart, WithoutAZeroCrossingStaysAtTheDelayedPosition)
{
    auto ring = std::make_unique<SampleRing>();
    ring->writeIndex = 1000;
    WaveStart s = findWaveStart(*ring, 2, 400);
    EXPECT_EQ(s.index, 200);
    EXPECT_EQ(s.score, INT_MIN);
    ring->writeIndex = 0;
    s = findWaveStart(*ring, 2, 400);
    EXPECT_EQ(s.index, SampleRing::Capacity - 800);
}

TEST(FindWaveStart, PicksTheSteepestCrossingOfASteadyTone)
{
    auto ring = std::make_unique<SampleRing>();
    // A mono 1 kHz tone at 48 kHz: 48 samples a period.
    for (int i = 0; i < 20000; ++i) {
        const int16_t v = int16_t(std::lrint(16000 * std::sin(2 * M_PI * i / 48.0)));
        ring->append(reinterpret_cast<const uint8_t*>(&v), 2);
    }
    const WaveStart s = findWaveStart(*ring, 1, 2000);
    ASSERT_GT(s.score, INT_MIN);
    // The exclusive or of two ints is negative exactly when one of them is negative and the other
    // is not.
    const int b = ring->at(s.index + 4), c = ring->at(s.index + 5);
    EXPECT_LT(b ^ c, 0) << "samples 4 and 5 after the start straddle zero";
    // Every period offers the same crossing, so the start's phase is fixed by the tone alone.
    const WaveStart later = findWaveStart(*ring, 1, 2000 + 48 * 3);
    EXPECT_EQ((s.index - later.index) % 48, 0);
}

class WaveformDrawing : public testing::Test {
protected:
    // The dummy driver lets the tests draw without a display and must be chosen before SDL_Init
    // looks for a driver. SDL owns the surface and releases it in SDL_Quit, so a test must not
    // free it.
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        surface = SDL_SetVideoMode(400, 300, 32, SDL_SWSURFACE);
        ASSERT_NE(surface, nullptr);
    }
    void TearDown() override { SDL_Quit(); }

    // The pitch is in bytes and a pixel takes four of them, hence the division.
    Uint32 pixel(int x, int y) const { return static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x]; }

    SDL_Surface* surface = nullptr;
};

// Left channel at full positive scale, right at full negative: each column is a bar below the
// upper centre line (75) and above the lower one (225), with the blue separator at row 150.
TEST_F(WaveformDrawing, StereoDrawsTwoBandsAndASeparator)
{
    auto ring = std::make_unique<SampleRing>();
    // Fills the whole ring, so that each column shows the same two values wherever the drawing
    // starts.
    for (int i = 0; i < SampleRing::Capacity; i += 2) {
        const int16_t frame[] = {32767, -32768};
        ring->append(reinterpret_cast<const uint8_t*>(frame), 4);
    }
    AudioVisualiser visualiser;
    visualiser.channels = 2;
    visualiser.sampleRate = 48000;
    visualiser.draw(surface, *ring, 0, 0, false);

    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
    const Uint32 blue = SDL_MapRGB(surface->format, 0, 0, 255);
    // The first, a middle and the last column. The rows lie on both sides of each bar's edges, so
    // a bar one row too long or too short fails.
    for (int x : {0, 199, 399}) {
        EXPECT_EQ(pixel(x, 74), black);
        EXPECT_EQ(pixel(x, 75), white);
        EXPECT_EQ(pixel(x, 140), white);  // 66 rows from the centre
        EXPECT_EQ(pixel(x, 141), black);
        EXPECT_EQ(pixel(x, 150), blue);
        EXPECT_EQ(pixel(x, 157), black);
        EXPECT_EQ(pixel(x, 158), white);  // 67 rows above the centre
        EXPECT_EQ(pixel(x, 224), white);
        EXPECT_EQ(pixel(x, 225), black);
    }
}

TEST_F(WaveformDrawing, WhilePausedKeepsItsStart)
{
    auto ring = std::make_unique<SampleRing>();
    ring->writeIndex = 5000;
    AudioVisualiser visualiser;
    visualiser.channels = 1;
    visualiser.sampleRate = 48000;
    // A search in this ring finds no crossing and could not yield this score, so the values
    // survive only if the paused draw leaves the start alone.
    visualiser.start = {1234, 77};
    visualiser.draw(surface, *ring, 0, 0, true);
    EXPECT_EQ(visualiser.start.index, 1234);
    EXPECT_EQ(visualiser.start.score, 77);
    visualiser.draw(surface, *ring, 0, 0, false);
    EXPECT_EQ(visualiser.start.index, 5000 - 800);
}

}  // namespace
}  // namespace movira
