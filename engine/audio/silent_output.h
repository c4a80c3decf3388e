#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace movira {

// Stands in for a sound device when none opens: a thread of its own asks the audio callback for
// one device buffer after another at the pace of real time and plays nothing, so that the clock,
// the waveform and the end come as with a device. It touches neither SDL nor the environment.
// Like an SDL device it starts paused, and a paused output asks for nothing.
class SilentOutput {
public:
    using Callback = void (*)(void* userData, uint8_t* stream, int length);

    SilentOutput() = default;
    ~SilentOutput();
    SilentOutput(const SilentOutput&) = delete;
    SilentOutput& operator=(const SilentOutput&) = delete;

    // Starts calling back with buffers of `bufferBytes` bytes, each `bufferDuration` apart (ends
    // an earlier start first).
    void open(Callback callback, void* userData, int bufferBytes, std::chrono::microseconds bufferDuration);
    // Ends and joins the thread; after it returns the callback is not called again.
    void close();
    void setPaused(bool paused);
    bool isOpen() const { return thread_.joinable(); }

private:
    void run(Callback callback, void* userData, std::chrono::microseconds bufferDuration);

    std::thread thread_;
    std::vector<uint8_t> buffer_;  // the thread's own while it runs
    std::atomic<bool> paused_{true};
    std::mutex mutex_;
    std::condition_variable closing_;
    bool closeRequested_ = false;  // guarded by mutex_
};

}  // namespace movira
