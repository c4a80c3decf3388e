#include "engine/audio/silent_output.h"

#include <algorithm>

#include "engine/core/thread_name.h"

namespace movira {

SilentOutput::~SilentOutput()
{
    close();
}

void SilentOutput::open(Callback callback, void* userData, int bufferBytes, std::chrono::microseconds bufferDuration)
{
    close();
    paused_ = true;
    buffer_.assign(static_cast<size_t>(std::max(bufferBytes, 0)), 0);
    {
        std::lock_guard lock(mutex_);
        closeRequested_ = false;
    }
    thread_ = std::thread([this, callback, userData, bufferDuration] { run(callback, userData, bufferDuration); });
}

void SilentOutput::close()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        closeRequested_ = true;
    }
    closing_.notify_all();
    thread_.join();
}

void SilentOutput::setPaused(bool paused)
{
    paused_ = paused;
}

// Each buffer is due a buffer's duration after the one before, counted from the start rather than
// from when the callback returned, so that the pace does not drift behind real time; after a stall
// it catches up by one buffer at most, as a device that ran dry does not play the lost time.
void SilentOutput::run(Callback callback, void* userData, std::chrono::microseconds bufferDuration)
{
    nameThisThread("mv-silent");
    auto due = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!closing_.wait_until(lock, due, [this] { return closeRequested_; })) {
        lock.unlock();
        std::fill(buffer_.begin(), buffer_.end(), uint8_t{0});
        if (!paused_)
            callback(userData, buffer_.data(), static_cast<int>(buffer_.size()));
        due = std::max(due + bufferDuration, std::chrono::steady_clock::now() - bufferDuration);
        lock.lock();
    }
}

}  // namespace movira
