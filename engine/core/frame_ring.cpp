/*
 * Lets a producer and a consumer take turns on a ring through one condition variable. Each side
 * moves its own index without the lock, then changes the shared count under it. A waiting side
 * records the level it needs, and the other side notifies only when the count gets there.
 */
#include "engine/core/frame_ring.h"

#include <algorithm>
#include <chrono>

namespace movira {

FrameRingCursor::FrameRingCursor(int capacity, int limit) : capacity_(capacity), limit_(limit) {}

bool FrameRingCursor::waitForRoom(const PacketFifo& queue)
{
    return waitForRoom(queue, limit_ - 1);
}

bool FrameRingCursor::waitForRoom(const PacketFifo& queue, int refillAt)
{
    std::unique_lock lock(mutex_);
    // With limit 3 and refillAt 1, a full ring waits until one filled slot is left, while a count
    // of 2 goes on at once; the cap stops a large refillAt from letting a full ring through.
    const int resumeAt = count_ >= limit_ ? std::min(refillAt, limit_ - 1) : limit_ - 1;
    waitForCount(lock, queue, resumeAt);
    return !queue.isAborted();
}

void FrameRingCursor::waitForCount(std::unique_lock<std::mutex>& lock, const PacketFifo& queue, int most)
{
    producerGoesOnAt_ = most;
    condition_.wait(lock, [&] { return count_ <= most || queue.isAborted(); });
    producerGoesOnAt_ = NobodyWaits;
}

void FrameRingCursor::publish()
{
    writeIndex_ = (writeIndex_ + 1) % capacity_;
    std::lock_guard lock(mutex_);
    count_ += 1;
    if (consumerGoesOnAt_ != NobodyWaits && count_ >= consumerGoesOnAt_)
        condition_.notify_all();
}

void FrameRingCursor::advance()
{
    readIndex_ = (readIndex_ + 1) % capacity_;
    std::lock_guard lock(mutex_);
    count_ -= 1;
    if (count_ <= producerGoesOnAt_)
        condition_.notify_all();
}

void FrameRingCursor::waitUntilEmpty(const PacketFifo& queue)
{
    std::unique_lock lock(mutex_);
    waitForCount(lock, queue, 0);
}

void FrameRingCursor::waitForSlot(const PacketFifo& queue, double seconds, int filled)
{
    std::unique_lock lock(mutex_);
    const int serial = queue.serial();
    consumerGoesOnAt_ = filled;
    condition_.wait_for(lock, std::chrono::duration<double>(seconds),
                        [&] { return queue.isAborted() || count_ >= filled || queue.serial() != serial; });
    consumerGoesOnAt_ = NobodyWaits;
}

void FrameRingCursor::waitUnlessAborted(const PacketFifo& queue, double seconds)
{
    std::unique_lock lock(mutex_);
    condition_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return queue.isAborted(); });
}

void FrameRingCursor::wake()
{
    // The abort flag changes outside this mutex; locking here keeps the notify from falling
    // between a waiter's test and its sleep.
    std::lock_guard lock(mutex_);
    condition_.notify_all();
}

}  // namespace movira
