/*
 * Checks the two ends of a playback record's life: what a newly created one contains, and what
 * closing it releases. The packet queues refuse input until started, so the second test starts the
 * audio queue before it puts a packet in.
 */
#include "engine/core/playback_state.h"
#include "engine/core/av_handles.h"

#include <gtest/gtest.h>

namespace movira {
namespace {

TEST(PlaybackState, NewRecordRefusesPacketsUntilItsQueuesStart)
{
    auto state = PlaybackState::create();
    ASSERT_NE(state, nullptr);

    for (PacketFifo* queue : {&state->videoQueue, &state->audioQueue, &state->subtitleQueue}) {
        PacketPtr packet(av_packet_alloc());
        ASSERT_EQ(av_new_packet(packet.get(), 16), 0);
        EXPECT_TRUE(queue->isAborted());
        // A refused packet leaves no trace: the count and the serial stay at 0, and PacketPtr
        // still frees the packet.
        EXPECT_EQ(queue->put(packet.get()), -1);
        EXPECT_EQ(queue->packetCount(), 0);
        EXPECT_EQ(queue->serial(), 0);
    }
    EXPECT_EQ(state->displayMode, DisplayMode::Automatic);
    EXPECT_EQ(state->seekFlags, AVSEEK_FLAG_BYTE);
    EXPECT_EQ(state->videoStreamIndex, -1);
    EXPECT_EQ(state->audioStreamIndex, -1);
    EXPECT_EQ(state->subtitleStreamIndex, -1);
    EXPECT_EQ(state->input, nullptr);
}

TEST(PlaybackState, CloseFreesTheQueuedPacketsAndIgnoresANullLink)
{
    auto state = PlaybackState::create();
    state->audioQueue.start();
    PacketPtr packet(av_packet_alloc());
    ASSERT_EQ(av_new_packet(packet.get(), 16), 0);
    // A second owner of the packet's data tells whether the queue still holds its copy.
    AVBufferRef* data = av_buffer_ref(packet->buf);
    ASSERT_EQ(state->audioQueue.put(packet.get()), 0);
    packet.reset();
    // With the local packet gone, the two references are the test's own and the queue's; closing
    // must drop exactly the latter.
    ASSERT_EQ(av_buffer_get_ref_count(data), 2);

    PlaybackState::close(state);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(av_buffer_get_ref_count(data), 1) << "the queued packet was not freed";
    av_buffer_unref(&data);
    // The first close set the pointer to null, so this repeats the call on a null record.
    PlaybackState::close(state);
    EXPECT_EQ(state, nullptr);
}

}  // namespace
}  // namespace movira
