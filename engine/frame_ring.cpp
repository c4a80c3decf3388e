/*
 * Tracks the positions and fill count of a frame ring and lets its writer and reader wait for each
 * other. publish and advance check no bounds themselves, so they rely on waitForRoom and on a
 * filled slot.
 */
#include "engine/frame_ring.h"

#include <chrono>

namespace movira {

FrameRingCursor::FrameRingCursor(int capacity, int limit) : capacity_(capacity), limit_(limit) {}

bool FrameRingCursor::waitForRoom(const PacketFifo& queue)
{
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return count_ < limit_ || queue.isAborted(); });
    return !queue.isAborted();
}

void FrameRingCursor::publish()
{
    // Moved outside the lock, so only one thread may publish; the same goes for advance and
    // readIndex_.
    writeIndex_ = (writeIndex_ + 1) % capacity_;
    std::lock_guard lock(mutex_);
    count_ += 1;
    condition_.notify_all();
}

void FrameRingCursor::advance()
{
    readIndex_ = (readIndex_ + 1) % capacity_;
    std::lock_guard lock(mutex_);
    count_ -= 1;
    condition_.notify_all();
}

void FrameRingCursor::waitUntilEmpty(const PacketFifo& queue)
{
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return count_ == 0 || queue.isAborted(); });
}

void FrameRingCursor::waitForSlot(const PacketFifo& queue, double seconds)
{
    std::unique_lock lock(mutex_);
    condition_.wait_for(lock, std::chrono::duration<double>(seconds),
                        [&] { return queue.isAborted() || count_ > 0; });
}

void FrameRingCursor::waitUnlessAborted(const PacketFifo& queue, double seconds)
{
    std::unique_lock lock(mutex_);
    condition_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return queue.isAborted(); });
}

// To be called after the queue is aborted: mutex_ does not guard that state, and taking it here
// ensures a waiter has either seen the abort or is already asleep and gets notified.
void FrameRingCursor::wake()
{
    std::lock_guard lock(mutex_);
    condition_.notify_all();
}

}  // namespace movira
