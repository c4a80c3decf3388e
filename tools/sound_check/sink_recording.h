#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace movira::test {

class PulseServer;

// Seconds on the steady clock, the clock of every moment the sound fixtures report.
double steadySeconds();

// Records what the private server's null sink plays, from its monitor, with `parec` (mono, 16 bit,
// 48 kHz, low latency). Each block is timed when it arrives, so that every recorded sample can be
// given the moment it was played: no later than the arrival of any block that holds it or follows
// it, less the samples in between (so a suspended sink's gap does not shift the samples after it).
class SinkRecording {
public:
    explicit SinkRecording(const PulseServer& server);
    ~SinkRecording();
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    // Waits until the first samples arrived: the sink then plays in short blocks (an idle null
    // sink plays in blocks of seconds, which a new client would wait out). False after a deadline.
    bool waitUntilRecording();
    // Ends parec; what was recorded stays.
    void stop();

    // What was recorded so far, and the steady-clock moment at which each sample was played.
    struct Take {
        std::vector<int16_t> samples;
        std::vector<double> playedAt;
    };
    Take take() const;

private:
    void read(int descriptor);

    pid_t pid_ = -1;
    int descriptor_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<int16_t> samples_;                     // guarded by mutex_
    std::vector<std::pair<size_t, double>> arrivals_;  // guarded by mutex_: samples so far, moment
};

}  // namespace movira::test
