#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <vector>

#include "engine/audio/audio_output.h"
#include "tests/engine/player_harness.h"

namespace movira::testing {
namespace {

constexpr auto PlayTimeout = 30s;
// Below this a sample counts as silence (lossy coding leaves a little noise).
constexpr int SilenceLimit = 64;
// Sample frames: a tone whose first samples are quiet is found a few samples late.
constexpr double Margin = 4;

struct ClockCase {
    const char* name;
    const char* file;
    int channels;  // of the device: the file's own
    int rate;
};

void PrintTo(const ClockCase& tested, std::ostream* out)
{
    *out << tested.name;
}

// What the audio clock read when a position was reported, beside what the disk driver had
// written (consumed) by then.
struct ClockReading {
    double clock;          // seconds from the file's start
    size_t writtenFrames;  // sample frames in the driver's file
};

class AudioClock : public PlayerTest, public ::testing::WithParamInterface<ClockCase> {
protected:
    AudioClock() { player_.setPositionCallback(&AudioClock::record, this); }

    // Runs on whichever engine thread reports, while the clock it reads is running.
    static void record(void* test, PlayerReport kind, double position, double duration)
    {
        auto* self = static_cast<AudioClock*>(test);
        if (kind == PlayerReport::Position && self->player_.hasFile()) {
            // The driver writes through stdio: what it consumed is in the file once flushed.
            std::fflush(nullptr);
            const PlaybackReadings now = self->player_.readings();
            const ClockReading reading{now.audioClock - now.startTime, self->playedSampleCount() / GetParam().channels};
            std::lock_guard lock(self->mutex_);
            self->readings_.push_back(reading);
        }
        ReportLog::record(&self->log_, kind, position, duration);
    }

    std::vector<ClockReading> readings() const
    {
        std::lock_guard lock(mutex_);
        return readings_;
    }

    // Sample frames of silence the device played before the file's first sound (the paused
    // device's silence before playback started).
    size_t leadingSilenceFrames(int channels) const
    {
        const std::vector<int16_t> samples = playedSamples();
        for (size_t i = 0; i < samples.size(); ++i)
            if (std::abs(samples[i]) > SilenceLimit)
                return i / channels;
        return samples.size() / channels;
    }

    mutable std::mutex mutex_;
    std::vector<ClockReading> readings_;
};

// A real device plays a buffer while the next one is filled: the engine counts two buffers
// between the decoded audio and the ear. The disk driver plays nothing ahead: at a report made
// from the callback it has consumed the buffers before the one being filled, at a report made
// between callbacks that one too. Either way the clock reads what the driver consumed less one
// buffer, within one buffer; it neither counts ahead, nor loses or gains time over the file.
TEST_P(AudioClock, FollowsTheSamplesTheDiskDriverConsumed)
{
    const ClockCase& c = GetParam();
    const double duration = start(c.file);
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout)) << "no end reported";
    player_.stop();
    const std::vector<ClockReading> taken = readings();
    ASSERT_GE(taken.size(), 2u);
    const size_t silence = leadingSilenceFrames(c.channels);
    const double buffer = double(AudioOutput::DeviceBufferSamples) / c.rate;
    const double sample = 1.0 / c.rate;
    for (const ClockReading& reading : taken) {
        const double consumed = (double(reading.writtenFrames) - double(silence)) / c.rate;
        EXPECT_LE(reading.clock, consumed + Margin * sample) << "ahead of the driver, " << consumed << " s consumed";
        EXPECT_GE(reading.clock, consumed - buffer - Margin * sample)
            << "more than a buffer behind the driver, " << consumed << " s consumed";
    }
    EXPECT_GE(taken.back().clock, std::floor(duration) - 1.0) << "the clock did not run to the last second";
}

INSTANTIATE_TEST_SUITE_P(GeneratedMedia, AudioClock,
                         ::testing::Values(ClockCase{"Wave", "audio_only.wav", 2, 48000},
                                           ClockCase{"Mp3", "tone_mono_44k.mp3", 1, 44100}),
                         [](const ::testing::TestParamInfo<ClockCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace movira::testing
