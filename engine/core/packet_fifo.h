#pragma once

#include "engine/core/av_headers.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "engine/core/wake_signal.h"

namespace movira {

// Every queued packet is charged this many bytes on top of its payload, so that even an empty
// packet counts against the reader's read-ahead limit.
inline constexpr int PacketChargeBytes = 96;

// The one packet of the process that marks a discontinuity: everything queued before it belongs to
// an earlier position. Its data pointer is its own address, which no other packet can carry; it owns
// no data and is never freed.
extern const AVPacket FlushMarker;

// True for the marker and for any packet taken out of a queue that was the marker.
bool isFlushMarker(const AVPacket& packet);

// The compressed packets of one stream, from the reader to that stream's decoder. Every flush
// marker put into the queue starts a new serial; each packet remembers the serial it was queued
// under, so that decoders and clocks can tell stretches of continuous playback apart.
// One producer and one consumer. A new queue is aborted (refuses packets) until it is started.
class PacketFifo {
public:
    // roomSignal, when given, is notified whenever room is made (a packet taken, the queue flushed)
    // or the queue is aborted, so that a producer of several queues can wait for room in any. A
    // producer that needs room only below some level says so with wakeProducerAt.
    explicit PacketFifo(WakeSignal* roomSignal = nullptr) : roomSignal_(roomSignal) {}
    ~PacketFifo();
    PacketFifo(const PacketFifo&) = delete;
    PacketFifo& operator=(const PacketFifo&) = delete;

    // Accepts packets again and queues the flush marker.
    void start();
    // Takes over the packet's data (the caller's packet is left blank) and returns 0; returns -1
    // when the queue is aborted or out of memory, in which case the packet's data is released.
    int put(AVPacket* packet);
    // Starts a new serial: 0, or -1 when the queue is aborted. A seek calls flush() and then this.
    int putFlushMarker();
    // Waits for the oldest packet and moves it into `packet` (whose previous data is released):
    // 1 with a packet, -1 as soon as the queue is aborted, even if packets remain. `busy`, when
    // given, is raised under the queue's lock as the packet leaves it, so that whoever finds the
    // queue emptied also finds its consumer busy with the last packet.
    int get(AVPacket* packet, int* serial = nullptr, std::atomic<bool>* busy = nullptr);
    // Drops every queued packet; the serial and the abort request stay as they are.
    void flush();
    // Refuses packets from now on and wakes a waiting consumer.
    void abort();
    // Accepts packets again without starting a new serial.
    void clearAbort();
    // Wakes a waiting consumer so that it looks at the abort request again.
    void wake();
    // From now on a packet taken notifies the room signal only when it leaves `packets` or fewer
    // (every take notifies it again after wakeProducerAlways): a producer that rests until then is
    // not woken at every packet. Flushes and aborts always notify it.
    void wakeProducerAt(int packets) { roomMark_ = packets; }
    void wakeProducerAlways() { roomMark_ = INT_MAX; }

    // Read without the lock by the reader's room test, the end-of-file drain and the audio output;
    // they tolerate a stale value.
    int packetCount() const { return packetCount_.load(); }
    int byteSize() const { return byteSize_.load(); }
    int serial() const { return serial_.load(); }
    bool isAborted() const { return abortRequest_.load(); }
    // The serial a clock fed from this queue must match to be current.
    const std::atomic<int>& serialSource() const { return serial_; }

private:
    struct Node {
        Node(AVPacket* source, int nodeSerial);
        ~Node();
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        AVPacket packet{};
        int serial;
    };

    // The caller holds mutex_. On failure the packet stays the caller's.
    int putLocked(AVPacket* packet, bool isMarker);
    void signalRoom();

    WakeSignal* const roomSignal_;
    std::atomic<int> roomMark_{INT_MAX};

    std::mutex mutex_;
    std::condition_variable condition_;
    // Guarded by mutex_; the counters and the serial change only under it.
    std::deque<Node> nodes_;
    std::atomic<int> packetCount_{0};
    std::atomic<int> byteSize_{0};
    std::atomic<int> serial_{0};
    // Set under mutex_ so that a consumer about to wait cannot miss it.
    std::atomic<bool> abortRequest_{true};
};

}  // namespace movira
