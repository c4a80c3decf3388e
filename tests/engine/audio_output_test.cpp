// The sound output on SDL's disk driver, driven without a player.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/audio/audio_output.h"
#include "engine/core/playback_state.h"
#include "engine/demux/input_opening.h"
#include "engine/sync/sync_state.h"
#include "tests/engine/media_fixtures.h"
#include "tests/engine/player_harness.h"
#include "tests/engine/waiting.h"
#include "tests/engine/watchdog.h"

namespace movira::testing {
namespace {

// The window thread reads the device's format as playback starts, after the device began calling
// back and before it starts the video threads. The callback waits in the audio queue for packets
// that may never come until those threads run: at the end of a truncated file the reader waits for
// the subtitle queue to drain. Reading the format must not wait for the callback.
TEST(AudioOutput, GivesItsFormatWhileTheCallbackWaitsForPackets)
{
    test::Watchdog watchdog(std::chrono::seconds(50));
    test::ScratchFolder folder;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", folder.file("played.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "21", 1);
    unsetenv("SDL_AUDIO_CHANNELS");
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    std::unique_ptr<PlaybackState> playback = PlaybackState::create();
    ASSERT_TRUE(playback);
    ASSERT_EQ(openInput(*playback, mediaPath("audio_only.wav"), DisplayMode::Automatic), 1);
    std::unique_ptr<SyncState> sync = SyncState::create(*playback, nullptr, nullptr);
    ASSERT_TRUE(sync);
    AudioOutput output;
    ASSERT_GT(output.configure(*playback, *sync), 0) << "the disk driver did not open";

    // The queue holds only the flush marker its start put in: once the callback has begun to fill,
    // it waits in the queue for a packet that nobody puts.
    EXPECT_TRUE(test::countReturnsTo([&] { return playback->callbackTime != 0 ? 1 : 0; }, 1))
        << "the device never called back";
    {
        test::Waiter<AudioFormat> reading([&] { return output.deviceFormat(); }, [&] { playback->audioQueue.abort(); });
        EXPECT_TRUE(reading.finishes()) << "reading the format waited for an audio packet";
    }

    playback->audioQueue.abort();
    output.closeDevice();
    output.destroy();
    sync.reset();
    PlaybackState::close(playback);
    SDL_Quit();
}

}  // namespace
}  // namespace movira::testing
