/*
 * Moves packets into nodes under a mutex and out again in the same order, each tagged with a
 * serial. Markers take the same path through putLocked() but carry the next serial, which then
 * becomes the current one. The counters change together with the list, while room is signalled
 * only after the mutex is released.
 */
#include "engine/core/packet_fifo.h"

#include <new>

namespace movira {

const AVPacket FlushMarker = {
    .pts = AV_NOPTS_VALUE,
    .dts = AV_NOPTS_VALUE,
    .data = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(&FlushMarker)),
    .pos = -1,
};

bool isFlushMarker(const AVPacket& packet)
{
    // Moving a packet copies its data pointer, so a marker is still recognised after passing
    // through a node.
    return packet.data == FlushMarker.data;
}

PacketFifo::Node::Node(AVPacket* source, int nodeSerial) : serial(nodeSerial)
{
    av_packet_move_ref(&packet, source);
}

PacketFifo::Node::~Node()
{
    av_packet_unref(&packet);
}

PacketFifo::~PacketFifo()
{
    flush();
}

void PacketFifo::start()
{
    std::lock_guard lock(mutex_);
    abortRequest_ = false;
    AVPacket marker = FlushMarker;
    putLocked(&marker, true);
}

int PacketFifo::putLocked(AVPacket* packet, bool isMarker)
{
    if (abortRequest_)
        return -1;
    // Read before the move below, which leaves the caller's packet blank with size 0.
    const int size = packet->size;
    const int nodeSerial = isMarker ? serial_ + 1 : serial_.load();
    try {
        nodes_.emplace_back(packet, nodeSerial);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Stored only once the node exists, so a failed allocation leaves the serial as it was; the
    // first marker, queued at serial 0, carries 1.
    serial_ = nodeSerial;
    packetCount_ += 1;
    byteSize_ += size + PacketChargeBytes;
    condition_.notify_one();
    return 0;
}

int PacketFifo::put(AVPacket* packet)
{
    // The queue must own the data: a packet read from the file may point into the demuxer's buffer.
    if (av_packet_make_refcounted(packet) < 0)
        return -1;
    int result;
    {
        std::lock_guard lock(mutex_);
        result = putLocked(packet, false);
    }
    if (result < 0)
        av_packet_unref(packet);
    return result;
}

int PacketFifo::putFlushMarker()
{
    std::lock_guard lock(mutex_);
    AVPacket marker = FlushMarker;
    return putLocked(&marker, true);
}

int PacketFifo::get(AVPacket* packet, int* serial, std::atomic<bool>* busy)
{
    {
        std::unique_lock lock(mutex_);
        condition_.wait(lock, [this] { return abortRequest_ || !nodes_.empty(); });
        if (abortRequest_)
            return -1;
        // Raised before the counters drop, so a thread that sees a count of 0 from this take also
        // sees the flag.
        if (busy)
            *busy = true;
        Node& node = nodes_.front();
        packetCount_ -= 1;
        byteSize_ -= node.packet.size + PacketChargeBytes;
        if (serial)
            *serial = node.serial;
        av_packet_unref(packet);
        av_packet_move_ref(packet, &node.packet);
        nodes_.pop_front();
    }
    // A mark of 25 stays silent while 26 packets remain and signals at 25; the default INT_MAX
    // signals at every take.
    if (packetCount_ <= roomMark_)
        signalRoom();
    return 1;
}

void PacketFifo::flush()
{
    {
        std::lock_guard lock(mutex_);
        nodes_.clear();
        packetCount_ = 0;
        byteSize_ = 0;
    }
    signalRoom();
}

void PacketFifo::abort()
{
    {
        std::lock_guard lock(mutex_);
        abortRequest_ = true;
        condition_.notify_all();
    }
    signalRoom();
}

// Outside mutex_: a producer waiting on the signal reads only the atomic counters.
void PacketFifo::signalRoom()
{
    if (roomSignal_)
        roomSignal_->notify();
}

void PacketFifo::clearAbort()
{
    std::lock_guard lock(mutex_);
    abortRequest_ = false;
}

void PacketFifo::wake()
{
    std::lock_guard lock(mutex_);
    condition_.notify_all();
}

}  // namespace movira
