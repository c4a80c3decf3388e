#pragma once

#include "engine/core/packet_fifo.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace movira {

// The counting and waiting behind a FrameRing, independent of what its slots hold. The producer
// fills the slot at the write index without the lock and then publishes it; the consumer reads the
// slot at the read index without the lock and then advances. Only the count is shared.
class FrameRingCursor {
public:
    FrameRingCursor(int capacity, int limit);
    FrameRingCursor(const FrameRingCursor&) = delete;
    FrameRingCursor& operator=(const FrameRingCursor&) = delete;

    // Producer: waits while `limit` slots are filled. Returns true when there is room, false when
    // the stream's queue was aborted.
    bool waitForRoom(const PacketFifo& queue);
    // Producer: as waitForRoom, but once it finds the ring full it waits on until no more than
    // `refillAt` slots are filled, so that it fills several in a row.
    bool waitForRoom(const PacketFifo& queue, int refillAt);
    // Producer: hands the filled slot to the consumer and wakes it.
    void publish();
    // Consumer: frees the current slot for the producer and wakes it.
    void advance();
    // Producer on a flush: waits until the consumer has taken every slot or the queue is aborted.
    void waitUntilEmpty(const PacketFifo& queue);
    // Consumer: waits up to `seconds` until `filled` slots are filled (one by default). Returns
    // early once the queue is aborted, or has started a new serial (a seek), and wake() was called.
    void waitForSlot(const PacketFifo& queue, double seconds, int filled = 1);
    // Consumer: waits `seconds` unless the queue is aborted and wake() is called, whatever is
    // published meanwhile (the current slot is not due yet).
    void waitUnlessAborted(const PacketFifo& queue, double seconds);
    // Wakes a waiting producer or consumer so that it looks at its queue's abort request again:
    // whoever aborts the queue calls this afterwards.
    void wake();

    int count() const { return count_.load(); }
    int readIndex() const { return readIndex_; }
    int writeIndex() const { return writeIndex_; }
    int capacity() const { return capacity_; }

private:
    static constexpr int NobodyWaits = -1;

    // Producer: waits until no more than `most` slots are filled or the queue is aborted.
    void waitForCount(std::unique_lock<std::mutex>& lock, const PacketFifo& queue, int most);

    const int capacity_;
    const int limit_;
    std::mutex mutex_;
    std::condition_variable condition_;
    // What a waiting side waits for, guarded by mutex_: publish and advance wake it only when that
    // is there, not at every slot (a producer refilling in bursts would wake at each).
    int producerGoesOnAt_ = NobodyWaits;
    int consumerGoesOnAt_ = NobodyWaits;
    // Changed under mutex_; read without it to see whether a slot is ready.
    std::atomic<int> count_{0};
    // The consumer's own.
    int readIndex_ = 0;
    // The producer's own.
    int writeIndex_ = 0;
};

// A fixed ring of decoded items (pictures, subtitles) between one producer and one consumer thread.
// At most `limit` of its `Capacity` slots are filled at a time.
template <typename Slot, int Capacity>
class FrameRing : public FrameRingCursor {
public:
    explicit FrameRing(int limit) : FrameRingCursor(Capacity, limit) {}

    // Producer: the slot to fill next.
    Slot& writeSlot() { return slots_[writeIndex()]; }
    // Consumer, while count() > 0: the slot shown or about to be shown.
    Slot& currentSlot() { return slots_[readIndex()]; }
    // Consumer, while count() > 1: the slot after the current one.
    Slot& nextSlot() { return slots_[(readIndex() + 1) % Capacity]; }

private:
    std::array<Slot, Capacity> slots_{};
};

}  // namespace movira
