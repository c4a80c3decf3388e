#pragma once

#include "engine/core/playback_state.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace movira {

// Opens one input on a thread of its own, so that probing a slow or damaged file never holds up
// the thread that asked for it. The opening can be given up at any time through the input's
// interrupt callback.
class InputOpener {
public:
    // Called on the opening thread once the open is over, unless it was cancelled first.
    using Finished = std::function<void()>;

    InputOpener(const std::string& path, DisplayMode mode, Finished finished);
    // Cancels an open still running, without waiting for it.
    ~InputOpener();
    InputOpener(const InputOpener&) = delete;
    InputOpener& operator=(const InputOpener&) = delete;

    bool isDone() const;
    // Waits for the open to end, however long it takes.
    void wait();
    // Once done: 1 with the opened record handed over, or -1 with null.
    int take(std::unique_ptr<PlaybackState>& playback);
    // Asks the open to give up and waits at most `limit` for it. A thread still blocked in a read
    // after that is left to end on its own; it releases what it opened.
    void cancel(std::chrono::milliseconds limit);

private:
    struct Job;
    std::shared_ptr<Job> job_;
    std::thread thread_;
};

}  // namespace movira
