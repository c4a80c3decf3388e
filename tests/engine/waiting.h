#pragma once

#include <chrono>
#include <functional>
#include <future>

namespace movira::test {

// A call made on a thread of its own, for checking whether it blocks. The guard given at start
// unblocks the call when a check fails, so that a broken wait never hangs the test.
template <typename Result>
class Waiter {
public:
    Waiter(std::function<Result()> call, std::function<void()> unblock)
        : unblock_(std::move(unblock)), future_(std::async(std::launch::async, std::move(call)))
    {
    }
    ~Waiter()
    {
        if (future_.valid() && !isDone(std::chrono::milliseconds(0)))
            unblock_();
    }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // True when the call is still waiting after a short while.
    bool isBlocked() { return !isDone(std::chrono::milliseconds(100)); }
    // True when the call returns within a generous deadline.
    bool finishes() { return isDone(std::chrono::seconds(10)); }
    Result result() { return future_.get(); }

private:
    bool isDone(std::chrono::milliseconds wait) { return future_.wait_for(wait) == std::future_status::ready; }

    std::function<void()> unblock_;
    std::future<Result> future_;
};

}  // namespace movira::test
