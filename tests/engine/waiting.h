#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "tests/support/thread_rest.h"
#include "tools/process_census/process_census.h"

namespace movira::test {

// What the kernel says a thread of this process is doing.
struct ThreadActivity {
    char state = '?';                 // 'R' running, 'S' asleep, ...
    long syscall = -1;                // the system call it sleeps in, -1 when running or unknown
    unsigned long arguments[6] = {};  // that call's arguments
};

inline ThreadActivity threadActivity(pid_t thread)
{
    const std::string folder = "/proc/self/task/" + std::to_string(thread) + "/";
    ThreadActivity activity;
    activity.state = threadState(folder);
    std::ifstream syscall(folder + "syscall");
    if (!(syscall >> activity.syscall)) {
        activity.syscall = -1;
        return activity;
    }
    for (unsigned long& argument : activity.arguments) {
        std::string hex;
        if (!(syscall >> hex))
            break;
        argument = std::stoul(hex, nullptr, 16);
    }
    return activity;
}

// Waits until every thread of this process but the calling one sleeps at one moment: whatever
// the engine could do without being woken, it has done. False after a generous deadline.
inline bool otherThreadsAllAsleep()
{
    const std::string self = std::to_string(::syscall(SYS_gettid));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!threadsAllAsleep("self", self)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until `count` (of the process's threads or descriptors) gives `expected` again: a joined
// thread leaves the kernel's list a moment after its join returned, a leaked or detached one never
// does. False after a generous deadline.
inline bool countReturnsTo(const std::function<int()>& count, int expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count() != expected) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The process's threads once every other one sleeps: a thread of an earlier test, joined but
// still leaving the kernel's list, is not asleep, and is waited for rather than counted. -1 when
// the threads do not come to rest within a generous deadline.
inline int settledThreadCount()
{
    return otherThreadsAllAsleep() ? census::threadCount() : -1;
}

// Waits until the process has no more threads than `most`, the count taken before the engine ran.
// False after a generous deadline.
inline bool threadCountFallsTo(int most)
{
    return countReturnsTo([most] { return census::threadCount() <= most ? 1 : 0; }, 1);
}

// A call made on a thread of its own, for checking whether it blocks. The guard given at start
// unblocks the call when a check fails, so that a broken wait never hangs the test.
template <typename Result>
class Waiter {
public:
    Waiter(std::function<Result()> call, std::function<void()> unblock)
        : unblock_(std::move(unblock)), future_(std::async(std::launch::async, [this, call = std::move(call)] {
              thread_ = static_cast<pid_t>(::syscall(SYS_gettid));
              return call();
          }))
    {
    }
    ~Waiter()
    {
        if (future_.valid() && !isDone(std::chrono::milliseconds(0)))
            unblock_();
    }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // True when the call sleeps in a wait without a time limit (a futex wait with no timeout: a
    // condition variable's or a lock's) that nothing in the test will end; false when it returns
    // first. A timed wait would end by itself, so it does not count. The same wait is seen twice
    // in a row, so that a passing sleep on the way into the call is not taken for it. Only the
    // call's own progress is awaited, so a slow machine makes this slower, never wrong.
    bool isBlocked()
    {
        const auto deadline = std::chrono::steady_clock::now() + Deadline;
        unsigned long lastWord = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (isDone(std::chrono::milliseconds(0)))
                return false;
            unsigned long word = 0;
            if (const pid_t thread = thread_.load(); thread != 0) {
                const ThreadActivity activity = threadActivity(thread);
                // futex(word, operation, value, timeout, ...): a null timeout waits for good.
                if (activity.state == 'S' && activity.syscall == SYS_futex && activity.arguments[3] == 0)
                    word = activity.arguments[0];
            }
            if (word != 0 && word == lastWord && !isDone(std::chrono::milliseconds(0)))
                return true;
            lastWord = word;
            std::this_thread::sleep_for(PollInterval);
        }
        return false;
    }
    // For a call that waits with a time limit far beyond the test (an hour): true when it sleeps
    // in a futex wait and stays in it, not woken once, over many samples; a poll that wakes to look
    // again is not asleep. False when it returns first.
    bool isAsleepInATimedWait()
    {
        const auto deadline = std::chrono::steady_clock::now() + Deadline;
        long switches = -1;
        int steadySamples = 0;
        while (std::chrono::steady_clock::now() < deadline && steadySamples < SteadySamples) {
            if (isDone(std::chrono::milliseconds(0)))
                return false;
            const pid_t thread = thread_.load();
            const ThreadActivity activity = thread != 0 ? threadActivity(thread) : ThreadActivity{};
            const bool waiting = activity.state == 'S' && activity.syscall == SYS_futex && activity.arguments[3] != 0;
            const long now = waiting ? voluntarySwitches(thread) : -1;
            steadySamples = waiting && now == switches ? steadySamples + 1 : 0;
            switches = now;
            std::this_thread::sleep_for(PollInterval);
        }
        return steadySamples >= SteadySamples && !isDone(std::chrono::milliseconds(0));
    }
    // True when the call returns within a generous deadline.
    bool finishes() { return isDone(Deadline); }
    Result result() { return future_.get(); }

private:
    static constexpr std::chrono::seconds Deadline{10};
    static constexpr std::chrono::milliseconds PollInterval{1};
    static constexpr int SteadySamples = 50;

    // How often the thread gave up the processor by itself: each wake from a sleep counts one.
    static long voluntarySwitches(pid_t thread)
    {
        std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::stol(line.substr(line.find(':') + 1));
        return -1;
    }

    bool isDone(std::chrono::milliseconds wait) { return future_.wait_for(wait) == std::future_status::ready; }

    std::function<void()> unblock_;
    std::atomic<pid_t> thread_{0};
    std::future<Result> future_;
};

}  // namespace movira::test
