#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/audio/silent_output.h"

namespace movira {
namespace {

using namespace std::chrono_literals;

constexpr int BufferBytes = 4096;
constexpr auto BufferDuration = 1ms;
constexpr auto Deadline = 10s;

// What the callback saw, kept for the test's thread.
struct Calls {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    bool allSilentOnEntry = true;
    bool allOfTheSize = true;
    std::chrono::steady_clock::time_point last;  // when the latest call came

    // The audio callback mixes into what it is given, as SDL_MixAudio does: leftovers of the
    // buffer before would be heard again. It leaves noise behind to show that.
    static void take(void* userData, uint8_t* stream, int length)
    {
        auto* self = static_cast<Calls*>(userData);
        std::lock_guard lock(self->mutex);
        self->allSilentOnEntry &= std::all_of(stream, stream + length, [](uint8_t b) { return b == 0; });
        self->allOfTheSize &= length == BufferBytes;
        std::fill(stream, stream + length, uint8_t{0x55});
        self->last = std::chrono::steady_clock::now();
        ++self->count;
        self->changed.notify_all();
    }

    bool waitForCount(int wanted)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, Deadline, [&] { return count >= wanted; });
    }
};

TEST(SilentOutput, HandsEveryCallASilentBufferOfItsSizeOnceResumed)
{
    Calls calls;
    SilentOutput output;
    output.open(&Calls::take, &calls, BufferBytes, BufferDuration);
    output.setPaused(false);
    ASSERT_TRUE(calls.waitForCount(5));
    output.close();
    EXPECT_FALSE(output.isOpen());
    std::lock_guard lock(calls.mutex);
    EXPECT_TRUE(calls.allSilentOnEntry) << "a buffer still held what the call before left in it";
    EXPECT_TRUE(calls.allOfTheSize);
}

// Each buffer is due a buffer's duration after the one before: the output never runs ahead of
// real time, or a song without a sound device would be over at once. A busy machine can only make
// the calls later, never earlier.
TEST(SilentOutput, NeverCallsBackAheadOfTheBuffersDuration)
{
    constexpr auto Paced = 20ms;
    constexpr int Wanted = 11;
    Calls calls;
    SilentOutput output;
    // The n-th buffer (from 0) is due n durations after the start, which comes after this moment;
    // a call woken late does not move the ones after it later.
    const auto opened = std::chrono::steady_clock::now();
    output.open(&Calls::take, &calls, BufferBytes, Paced);
    output.setPaused(false);
    ASSERT_TRUE(calls.waitForCount(Wanted));
    output.close();
    std::lock_guard lock(calls.mutex);
    EXPECT_GE(calls.last - opened, (calls.count - 1) * Paced) << calls.count << " calls";
}

// Opened again (a replay after the end), it ends the thread before and calls back anew once resumed.
TEST(SilentOutput, OpensAgainAfterClosingAndAfterAnOpenWithoutClose)
{
    Calls calls;
    SilentOutput output;
    for (int wanted : {2, 4}) {
        output.open(&Calls::take, &calls, BufferBytes, BufferDuration);
        output.setPaused(false);
        ASSERT_TRUE(calls.waitForCount(wanted));
    }
    output.close();
    output.open(&Calls::take, &calls, BufferBytes, BufferDuration);
    output.setPaused(false);
    ASSERT_TRUE(calls.waitForCount(6));
}

}  // namespace
}  // namespace movira
