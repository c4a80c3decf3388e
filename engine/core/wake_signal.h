#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace movira {

// One condition shared by the threads of a playback. Whoever changes something another thread may
// wait for (room in a packet queue, a request, the pause flag, an abort) notifies it; each waiter
// tests its own condition under the signal's lock, so that no change between its test and its
// wait goes unnoticed.
class WakeSignal {
public:
    WakeSignal() = default;
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Wakes every waiter; call it after the change is stored.
    void notify()
    {
        std::lock_guard lock(mutex_);
        condition_.notify_all();
    }

    // Waits until ready() holds.
    template <typename Ready>
    void wait(Ready ready)
    {
        std::unique_lock lock(mutex_);
        condition_.wait(lock, ready);
    }

    // Waits until ready() holds or the time is up; returns ready().
    template <typename Ready, typename Rep, typename Period>
    bool waitFor(Ready ready, std::chrono::duration<Rep, Period> timeout)
    {
        std::unique_lock lock(mutex_);
        return condition_.wait_for(lock, timeout, ready);
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
};

// A flag that several threads read without a lock; every assignment notifies its signal, so that a
// thread waiting for the flag to change wakes without polling it.
class SignalledFlag {
public:
    explicit SignalledFlag(WakeSignal& signal) : signal_(signal) {}
    SignalledFlag(const SignalledFlag&) = delete;

    SignalledFlag& operator=(bool value)
    {
        value_ = value;
        signal_.notify();
        return *this;
    }
    operator bool() const { return value_.load(); }

private:
    std::atomic<bool> value_{false};
    WakeSignal& signal_;
};

}  // namespace movira
