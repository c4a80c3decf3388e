#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/player/player_controller.h"
#include "tests/engine/watchdog.h"

namespace movira::testing {

using namespace std::chrono_literals;

// The generated medium of this name.
std::string mediaPath(const std::string& name);

struct Report {
    double position;
    double duration;
    PlayerReport kind = PlayerReport::Position;
};

// Collects the position reports of a controller, from whichever thread makes them.
class ReportLog {
public:
    static void record(void* log, PlayerReport kind, double position, double duration);

    std::vector<Report> reports() const;
    // Waits until some report satisfies the predicate; false after the time-out.
    bool waitFor(const std::function<bool(const Report&)>& predicate, std::chrono::milliseconds timeout);
    // Waits for the end report at this position (the duration, when the file gives one).
    bool waitForEnd(double duration, std::chrono::milliseconds timeout);
    void clear();

private:
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    std::vector<Report> reports_;
};

// Headless playback: SDL's dummy video driver and the disk audio driver writing what is played
// into a file of this test's own, paced at about real time.
class PlayerTest : public ::testing::Test {
public:
    size_t playedSampleCount() const;

protected:
    PlayerTest();
    ~PlayerTest() override;

    // Opens and starts a generated medium; returns its duration in whole seconds.
    double start(const std::string& name);
    // The signed 16-bit samples played so far (interleaved as the device played them).
    std::vector<int16_t> playedSamples() const;

    std::string diskAudioFile_;
    test::Watchdog watchdog_{std::chrono::seconds(50)};
    ReportLog log_;
    PlayerController player_;
};

// The largest magnitude among samples[begin, end).
int peakOf(const std::vector<int16_t>& samples, size_t begin, size_t end);

}  // namespace movira::testing
