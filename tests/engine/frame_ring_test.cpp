#include "engine/core/frame_ring.h"
#include "tests/engine/waiting.h"

#include <gtest/gtest.h>

namespace movira {
namespace {

// Shaped like the picture ring: three slots, at most two filled.
class FrameRingTest : public testing::Test {
protected:
    FrameRingTest() { queue.start(); }

    void fill(int value)
    {
        ring.writeSlot() = value;
        ring.publish();
    }
    test::Waiter<bool> waitForRoom()
    {
        return test::Waiter<bool>([this] { return ring.waitForRoom(queue); }, [this] { unblock(); });
    }
    test::Waiter<bool> waitUntilEmpty()
    {
        return test::Waiter<bool>(
            [this] {
                ring.waitUntilEmpty(queue);
                return true;
            },
            [this] { unblock(); });
    }
    // Waits far longer than any test's deadline.
    test::Waiter<bool> waitForSlot()
    {
        return test::Waiter<bool>(
            [this] {
                ring.waitForSlot(queue, 3600.0);
                return true;
            },
            [this] { unblock(); });
    }
    test::Waiter<bool> waitUnlessAborted()
    {
        return test::Waiter<bool>(
            [this] {
                ring.waitUnlessAborted(queue, 3600.0);
                return true;
            },
            [this] { unblock(); });
    }
    void unblock()
    {
        queue.abort();
        ring.wake();
    }

    PacketFifo queue;
    FrameRing<int, 3> ring{2};
};

TEST_F(FrameRingTest, ProducerWaitsAtTheLimitUntilTheConsumerAdvances)
{
    fill(10);
    fill(11);
    auto producer = waitForRoom();
    ASSERT_TRUE(producer.isBlocked());

    ASSERT_EQ(ring.currentSlot(), 10);
    EXPECT_EQ(ring.nextSlot(), 11);
    ring.advance();

    ASSERT_TRUE(producer.finishes());
    EXPECT_TRUE(producer.result());
    EXPECT_EQ(ring.writeIndex(), 2) << "the third slot of the ring";
    fill(12);
    EXPECT_EQ(ring.writeIndex(), 0);
    EXPECT_EQ(ring.count(), 2);
    EXPECT_EQ(ring.currentSlot(), 11);
    EXPECT_EQ(ring.nextSlot(), 12);
}

TEST_F(FrameRingTest, PublishingWakesAConsumerWaitingForAFirstSlot)
{
    auto consumer = waitForSlot();
    ASSERT_TRUE(consumer.isAsleepInATimedWait());
    fill(1);
    EXPECT_TRUE(consumer.finishes());
}

// A consumer that holds a slot waits for its time (the picture's due time), whatever is published
// meanwhile; an abort ends the wait.
TEST_F(FrameRingTest, AConsumerHoldingASlotWaitsItsTimeUnlessAborted)
{
    fill(1);
    auto consumer = waitUnlessAborted();
    ASSERT_TRUE(consumer.isAsleepInATimedWait());
    fill(2);
    EXPECT_TRUE(consumer.isAsleepInATimedWait());

    unblock();
    EXPECT_TRUE(consumer.finishes());
}

TEST_F(FrameRingTest, WaitUntilEmptyReturnsAtOnceOnAnEmptyRing)
{
    auto producer = waitUntilEmpty();
    EXPECT_TRUE(producer.finishes());
}

TEST_F(FrameRingTest, WaitUntilEmptyReturnsWhenTheConsumerTookEverything)
{
    fill(1);
    fill(2);
    auto producer = waitUntilEmpty();
    ASSERT_TRUE(producer.isBlocked());

    ring.advance();
    EXPECT_TRUE(producer.isBlocked());
    ring.advance();

    EXPECT_TRUE(producer.finishes());
}

TEST_F(FrameRingTest, WaitsEndWhenTheQueueIsAbortedWithSlotsFilled)
{
    fill(1);
    fill(2);
    auto emptying = waitUntilEmpty();
    ASSERT_TRUE(emptying.isBlocked());

    queue.abort();
    ring.wake();

    EXPECT_TRUE(emptying.finishes());
    EXPECT_EQ(ring.count(), 2);
    EXPECT_FALSE(ring.waitForRoom(queue)) << "returns at once on an aborted queue";
}

// A producer that found the ring full waits until it has drained to the refill mark, then fills
// several slots in a row; one that finds room goes on at once.
TEST(FrameRingRefill, AProducerThatFoundTheRingFullWaitsForTheRefillMark)
{
    PacketFifo queue;
    queue.start();
    FrameRing<int, 5> ring{4};
    for (int i = 0; i < 3; ++i)
        ring.publish();
    EXPECT_TRUE(ring.waitForRoom(queue, 1)) << "room at once: three of four filled";
    ring.publish();
    // The number of filled slots the producer saw when it went on; -1 when it was sent away.
    test::Waiter<int> producer([&] { return ring.waitForRoom(queue, 1) ? ring.count() : -1; },
                               [&] {
                                   queue.abort();
                                   ring.wake();
                               });
    ASSERT_TRUE(producer.isBlocked());
    ring.advance();
    ring.advance();
    // Woken by each advance, the producer has looked at the ring again by the time it sleeps.
    ASSERT_TRUE(test::otherThreadsAllAsleep());
    ASSERT_TRUE(producer.isBlocked()) << "two of four filled: above the mark";
    ring.advance();
    ASSERT_TRUE(producer.finishes());
    EXPECT_EQ(producer.result(), 1);
}
}  // namespace
}  // namespace movira
