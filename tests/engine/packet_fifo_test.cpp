/*
 * Exercises the queue between a thread that puts packets and one that gets them, mostly from a
 * single thread, with a second one where a call has to block. A new queue is aborted; start()
 * opens it and queues a flush marker under a new serial, so tests that want only their own packets
 * take the marker first. A queued packet is charged its size plus PacketChargeBytes. get returns 1
 * with a packet and -1 once the queue is aborted.
 */
#include "engine/core/packet_fifo.h"
#include "engine/core/av_handles.h"
#include "tests/engine/waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

namespace movira {
namespace {

// The fill byte lets a test recognise the packet when it comes out again. av_new_packet gives it a
// reference-counted buffer, which put can take over without copying.
PacketPtr makePacket(int size, uint8_t fill = 0x5a)
{
    PacketPtr packet(av_packet_alloc());
    if (av_new_packet(packet.get(), size) == 0)
        std::fill_n(packet->data, size, fill);
    return packet;
}

// An end-of-stream packet: no data at all.
PacketPtr makeEmptyPacket()
{
    return PacketPtr(av_packet_alloc());
}

// A successful take from a started queue overwrites both defaults: the result becomes 1 and the
// serial at least 1.
struct Taken {
    int result = 0;
    int serial = -1;
    PacketPtr packet{av_packet_alloc()};
};

// Blocks while the queue is open and empty, so a test without a second thread may call it only
// when something is queued.
Taken take(PacketFifo& fifo)
{
    Taken taken;
    taken.result = fifo.get(taken.packet.get(), &taken.serial);
    return taken;
}

TEST(PacketFifo, NewQueueRefusesPacketsUntilStarted)
{
    PacketFifo fifo;
    PacketPtr packet = makePacket(10);

    EXPECT_TRUE(fifo.isAborted());
    EXPECT_EQ(fifo.put(packet.get()), -1);
    EXPECT_EQ(packet->data, nullptr) << "a refused packet's data is released";
    EXPECT_EQ(fifo.putFlushMarker(), -1);
    EXPECT_EQ(fifo.packetCount(), 0);
    EXPECT_EQ(fifo.byteSize(), 0);
    EXPECT_EQ(fifo.serial(), 0);
}

TEST(PacketFifo, StartQueuesTheMarkerUnderSerialOne)
{
    PacketFifo fifo;
    fifo.start();

    EXPECT_FALSE(fifo.isAborted());
    EXPECT_EQ(fifo.packetCount(), 1);
    EXPECT_EQ(fifo.byteSize(), PacketChargeBytes);
    EXPECT_EQ(fifo.serial(), 1);
    Taken first = take(fifo);
    EXPECT_EQ(first.result, 1);
    EXPECT_TRUE(isFlushMarker(*first.packet));
    EXPECT_EQ(first.serial, 1);
    EXPECT_EQ(fifo.byteSize(), 0);
}

TEST(PacketFifo, PacketsCarryTheSerialTheyWereQueuedUnder)
{
    PacketFifo fifo;
    fifo.start();
    // The temporary packet is freed at the end of the statement. That does not touch the queued
    // data, as put leaves the caller's packet blank.
    ASSERT_EQ(fifo.put(makePacket(10, 1).get()), 0);
    ASSERT_EQ(fifo.put(makePacket(10, 2).get()), 0);
    ASSERT_EQ(take(fifo).serial, 1);  // the marker
    Taken before = take(fifo);

    // A seek: what is still queued belongs to the old position.
    fifo.flush();
    // The flush drops the packet filled with 2 but keeps the serial; it is the marker that raises
    // it from 1 to 2. The two packets counted below are this marker and the packet filled with 3.
    ASSERT_EQ(fifo.putFlushMarker(), 0);
    ASSERT_EQ(fifo.put(makePacket(10, 3).get()), 0);

    EXPECT_EQ(before.serial, 1);
    EXPECT_EQ(before.packet->data[0], 1);
    EXPECT_EQ(fifo.serial(), 2);
    EXPECT_EQ(fifo.packetCount(), 2);
    Taken marker = take(fifo);
    EXPECT_TRUE(isFlushMarker(*marker.packet));
    EXPECT_EQ(marker.serial, 2);
    Taken after = take(fifo);
    EXPECT_FALSE(isFlushMarker(*after.packet));
    EXPECT_EQ(after.packet->data[0], 3);
    EXPECT_EQ(after.serial, 2);
}

TEST(PacketFifo, EndOfStreamPacketIsChargedAndIsNotTheMarker)
{
    PacketFifo fifo;
    fifo.start();
    ASSERT_EQ(fifo.put(makeEmptyPacket().get()), 0);

    // Neither the marker nor the empty packet has data, so just the two charges remain.
    EXPECT_EQ(fifo.byteSize(), 2 * PacketChargeBytes);
    take(fifo);
    Taken end = take(fifo);
    EXPECT_EQ(end.result, 1);
    // Both have size 0, so a consumer cannot tell the end of the stream from a marker by the size.
    EXPECT_FALSE(isFlushMarker(*end.packet));
    EXPECT_EQ(end.packet->size, 0);
    EXPECT_EQ(end.serial, 1);
}

TEST(PacketFifo, ByteSizeIsTheChargedSumOfWhatIsQueued)
{
    PacketFifo fifo;
    fifo.start();
    take(fifo);
    const std::vector<int> sizes{0, 1, 188, 4096, 0, 65536};
    std::vector<int> queued;
    for (int size : sizes) {
        ASSERT_EQ(fifo.put(makePacket(size).get()), 0);
        queued.push_back(size);
        // The packets of 0 and 1 bytes leave from the front. 188 and 4096 stay, which makes 4284
        // bytes and two charges.
        if (size == 4096) {  // the consumer catches up part way
            take(fifo);
            take(fifo);
            queued.erase(queued.begin(), queued.begin() + 2);
        }
        const int expected = std::accumulate(queued.begin(), queued.end(), 0,
                                             [](int sum, int s) { return sum + s + PacketChargeBytes; });
        EXPECT_EQ(fifo.byteSize(), expected);
        EXPECT_EQ(fifo.packetCount(), static_cast<int>(queued.size()));
    }
    while (fifo.packetCount() > 0)
        take(fifo);
    EXPECT_EQ(fifo.byteSize(), 0);
}

TEST(PacketFifo, RefusedPutLeavesTheQueueAsItWas)
{
    PacketFifo fifo;
    fifo.start();
    ASSERT_EQ(fifo.put(makePacket(100).get()), 0);
    fifo.abort();

    EXPECT_EQ(fifo.put(makePacket(50).get()), -1);
    EXPECT_EQ(fifo.putFlushMarker(), -1);
    // The marker and the packet of 100 bytes are still there: abort closes the queue without
    // emptying it.
    EXPECT_EQ(fifo.packetCount(), 2);
    EXPECT_EQ(fifo.byteSize(), 100 + 2 * PacketChargeBytes);
    EXPECT_EQ(fifo.serial(), 1);
    EXPECT_EQ(take(fifo).result, -1) << "an aborted queue gives nothing, even with packets queued";
}

TEST(PacketFifo, QueueOwnsThePacketDataUntilTakenOrFlushed)
{
    PacketFifo fifo;
    fifo.start();
    PacketPtr packet = makePacket(32);
    // A reference of the test's own, to count who holds the buffer: 2 is the test and the queue, 1
    // is the test alone.
    AVBufferRef* watcher = av_buffer_ref(packet->buf);
    ASSERT_EQ(fifo.put(packet.get()), 0);
    EXPECT_EQ(packet->buf, nullptr) << "the caller's packet is left blank";
    EXPECT_EQ(av_buffer_get_ref_count(watcher), 2);

    fifo.flush();

    EXPECT_EQ(av_buffer_get_ref_count(watcher), 1);
    EXPECT_EQ(fifo.packetCount(), 0);
    EXPECT_EQ(fifo.byteSize(), 0);
    // A flush by itself neither starts a new serial nor closes the queue.
    EXPECT_EQ(fifo.serial(), 1);
    EXPECT_FALSE(fifo.isAborted());
    av_buffer_unref(&watcher);
}

TEST(PacketFifo, PutCopiesDataItDoesNotOwn)
{
    PacketFifo fifo;
    fifo.start();
    take(fifo);
    std::vector<uint8_t> demuxerBuffer(16, 7);
    // Has data but no `buf`, so nothing keeps the bytes alive for the queue, and put has to copy
    // them.
    PacketPtr borrowed(av_packet_alloc());
    borrowed->data = demuxerBuffer.data();
    borrowed->size = static_cast<int>(demuxerBuffer.size());
    ASSERT_EQ(fifo.put(borrowed.get()), 0);
    // Overwrites the bytes in place, as a demuxer reusing its buffer would. A queue that had kept
    // the pointer would now give 0 instead of 7.
    demuxerBuffer.assign(16, 0);

    Taken taken = take(fifo);
    ASSERT_EQ(taken.packet->size, 16);
    EXPECT_NE(taken.packet->buf, nullptr);
    EXPECT_EQ(taken.packet->data[15], 7);
}

TEST(PacketFifo, GetWaitsForAPut)
{
    PacketFifo fifo;
    fifo.start();
    take(fifo);
    // The second function can end a get that would otherwise wait for ever, since abort makes it
    // return.
    test::Waiter<Taken> consumer([&] { return take(fifo); }, [&] { fifo.abort(); });

    ASSERT_TRUE(consumer.isBlocked());
    ASSERT_EQ(fifo.put(makePacket(8, 42).get()), 0);

    ASSERT_TRUE(consumer.finishes());
    Taken taken = consumer.result();
    EXPECT_EQ(taken.result, 1);
    EXPECT_EQ(taken.packet->data[0], 42);
    EXPECT_EQ(taken.serial, 1);
}

TEST(PacketFifo, AbortEndsAWaitingGet)
{
    PacketFifo fifo;
    fifo.start();
    take(fifo);
    test::Waiter<Taken> consumer([&] { return take(fifo); }, [&] { fifo.abort(); });

    ASSERT_TRUE(consumer.isBlocked());
    fifo.abort();

    ASSERT_TRUE(consumer.finishes());
    EXPECT_EQ(consumer.result().result, -1);
}

// A producer resting until the queue falls to its mark is woken by the take that reaches the mark,
// and by a flush whatever the mark.
TEST(PacketFifo, TheTakeReachingTheProducersMarkWakesIt)
{
    WakeSignal room;
    PacketFifo fifo(&room);
    fifo.start();
    // With the marker from start() that makes five packets.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(fifo.put(makePacket(8).get()), 0);
    ASSERT_EQ(fifo.packetCount(), 5);
    fifo.wakeProducerAt(2);
    auto roomAt = [&](int packets) {
        // The condition includes the abort, or a producer resting here could not be released by
        // it.
        room.wait([&] { return fifo.packetCount() <= packets || fifo.isAborted(); });
        return fifo.packetCount();
    };
    test::Waiter<int> producer([&] { return roomAt(2); }, [&] { fifo.abort(); });

    ASSERT_TRUE(producer.isBlocked());
    take(fifo);
    take(fifo);
    // Two takes leave three packets, still one above the mark; the next take reaches it.
    ASSERT_TRUE(producer.isBlocked());
    take(fifo);
    ASSERT_TRUE(producer.finishes());
    EXPECT_EQ(producer.result(), 2);

    // Two packets are left and none is taken now, so the wake-up can come only from the flush.
    fifo.wakeProducerAt(0);
    test::Waiter<int> flushed([&] { return roomAt(0); }, [&] { fifo.abort(); });
    ASSERT_TRUE(flushed.isBlocked());
    fifo.flush();
    ASSERT_TRUE(flushed.finishes());
    EXPECT_EQ(flushed.result(), 0);
}

// Whoever sees the last packet leave the queue sees its consumer busy with it: the end-of-file
// drain relies on that to wait for what the consumer still makes of the packet.
TEST(PacketFifo, ConsumerIsBusyAsSoonAsThePacketLeft)
{
    WakeSignal room;
    PacketFifo fifo{&room};
    fifo.start();
    take(fifo);
    ASSERT_EQ(fifo.put(makePacket(8).get()), 0);
    std::atomic<bool> busy{false};
    std::thread consumer([&] {
        PacketPtr packet(av_packet_alloc());
        // get sets the flag itself. If the consumer set it after get returned, there would be a
        // moment when the queue is empty and the consumer looks idle.
        fifo.get(packet.get(), nullptr, &busy);
    });

    // Both results are kept and checked only after the join: leaving the test early with the
    // thread still joinable would end the whole program. The flag is read before the join, right
    // when the queue is seen empty.
    const bool emptied = room.waitFor([&] { return fifo.packetCount() == 0; }, std::chrono::seconds(10));
    const bool busyWhenEmptied = busy;
    consumer.join();
    EXPECT_TRUE(emptied);
    EXPECT_TRUE(busyWhenEmptied);
}

TEST(PacketFifo, ClearedAbortAcceptsPacketsWithoutANewSerial)
{
    PacketFifo fifo;
    fifo.start();
    fifo.abort();
    // Unlike start(), this adds no marker and keeps what is queued: the count of 2 is the first
    // marker and the new packet.
    fifo.clearAbort();

    EXPECT_EQ(fifo.put(makePacket(4).get()), 0);
    EXPECT_EQ(fifo.serial(), 1);
    EXPECT_EQ(fifo.packetCount(), 2);
}

}  // namespace
}  // namespace movira
