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

#include "tools/process_census/process_census.h"

namespace movira::test {

// What the kernel says a thread of this process is doing.
struct ThreadActivity {
    char state = '?';    // 'R' running, 'S' asleep, ...
    long syscall = -1;   // the system call it sleeps in, -1 when running or unknown
};

inline ThreadActivity threadActivity(pid_t thread)
{
    const std::string folder = "/proc/self/task/" + std::to_string(thread) + "/";
    ThreadActivity activity;
    std::ifstream stat(folder + "stat");
    std::string line;
    std::getline(stat, line);
    // "tid (name) state ...": the name may hold blanks and brackets; the state follows the last ')'.
    const auto nameEnd = line.rfind(')');
    if (nameEnd != std::string::npos && nameEnd + 2 < line.size())
        activity.state = line[nameEnd + 2];
    std::ifstream syscall(folder + "syscall");
    if (!(syscall >> activity.syscall))
        activity.syscall = -1;
    return activity;
}

// Waits until every thread of this process but the calling one sleeps at one moment: whatever
// the engine could do without being woken, it has done. False after a generous deadline.
inline bool otherThreadsAllAsleep()
{
    const std::string self = std::to_string(::syscall(SYS_gettid));
    const auto allAsleep = [&] {
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            const std::string id = entry.path().filename().string();
            if (id != self && threadActivity(static_cast<pid_t>(std::stol(id))).state != 'S')
                return false;
        }
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!allAsleep()) {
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

// Waits until the process has no more threads than `most`, the count taken before the engine ran:
// that count may still hold a thread of an earlier test, joined but not yet gone from the kernel's
// list, which leaves it meanwhile. False after a generous deadline.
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
        : unblock_(std::move(unblock)),
          future_(std::async(std::launch::async, [this, call = std::move(call)] {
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

    // True when the call sleeps in a wait (a futex: a condition variable or a lock) that nothing
    // in the test will end; false when it returns first. Only the call's own progress is awaited,
    // so a slow machine makes this slower, never wrong.
    bool isBlocked()
    {
        const auto deadline = std::chrono::steady_clock::now() + Deadline;
        while (std::chrono::steady_clock::now() < deadline) {
            if (isDone(std::chrono::milliseconds(0)))
                return false;
            if (const pid_t thread = thread_.load(); thread != 0) {
                const ThreadActivity activity = threadActivity(thread);
                if (activity.state == 'S' && activity.syscall == SYS_futex && !isDone(std::chrono::milliseconds(0)))
                    return true;
            }
            std::this_thread::sleep_for(PollInterval);
        }
        return false;
    }
    // True when the call returns within a generous deadline.
    bool finishes() { return isDone(Deadline); }
    Result result() { return future_.get(); }

private:
    static constexpr std::chrono::seconds Deadline{10};
    static constexpr std::chrono::milliseconds PollInterval{1};

    bool isDone(std::chrono::milliseconds wait) { return future_.wait_for(wait) == std::future_status::ready; }

    std::function<void()> unblock_;
    std::atomic<pid_t> thread_{0};
    std::future<Result> future_;
};

}  // namespace movira::test
