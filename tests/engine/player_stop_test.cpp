#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/player/player_stop.h"
#include "tests/engine/player_harness.h"
#include "tests/engine/waiting.h"

namespace movira::testing {
namespace {

namespace fs = std::filesystem;

// Whether one of this process's descriptors refers to the file.
bool processHasOpen(const fs::path& file)
{
    const fs::path wanted = fs::canonical(file);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError) == wanted)
            return true;
    }
    return false;
}

// The disk audio driver writes into a pipe that nobody reads.
class PlayerStopTest : public PlayerTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkfifo(pipe_.c_str(), 0600), 0);
        reader_ = ::open(pipe_.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader_, 0);
        setenv("SDL_DISKAUDIOFILE", pipe_.c_str(), 1);
    }

    void TearDown() override
    {
        draining_ = false;
        if (drain_.joinable())
            drain_.join();
        ::close(reader_);
        ::unlink(pipe_.c_str());
    }

    // Once the pipe is full, the device's thread blocks in its write: closing the device, and so
    // stopping the player, cannot end until the pipe is read again.
    bool pipeIsFull() const
    {
        int queued = 0;
        return ::ioctl(reader_, FIONREAD, &queued) == 0 && queued >= fcntl(reader_, F_GETPIPE_SZ);
    }

    void startDraining()
    {
        draining_ = true;
        drain_ = std::thread([this] {
            char bytes[65536];
            while (draining_) {
                if (::read(reader_, bytes, sizeof bytes) <= 0)
                    std::this_thread::sleep_for(1ms);
            }
        });
    }

    const std::string pipe_ = diskAudioFile_ + ".fifo";
    int reader_ = -1;
    std::atomic<bool> draining_{false};
    std::thread drain_;
};

// The caller goes on at once while the stop still waits for the device; the file is closed
// before the stop says it is over, so that whoever deletes it then never deletes an open file.
TEST_F(PlayerStopTest, TheCallerGoesOnAtOnceAndTheFileIsClosedBeforeStoppedIsCalled)
{
    const std::string media = mediaPath("h264_aac.mp4");
    auto player = std::make_unique<PlayerController>();
    ASSERT_EQ(player->open(media, DisplayMode::Automatic), 1);
    player->setPaused(Paused::No);
    ASSERT_TRUE(test::countReturnsTo([this] { return pipeIsFull() ? 1 : 0; }, 1)) << "the pipe never filled";

    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    bool openWhenStopped = true;
    auto stop = std::make_unique<PlayerStop>(std::move(player), [&] {
        const bool open = processHasOpen(media);
        std::lock_guard lock(mutex);
        openWhenStopped = open;
        stopped = true;
        changed.notify_all();
    });
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(stopped) << "the stop ended although the device could not be closed";
    }
    EXPECT_TRUE(processHasOpen(media)) << "the file was closed before the engine's threads ended";

    startDraining();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return stopped; })) << "the stop never ended";
        EXPECT_FALSE(openWhenStopped) << "the file was still open when the stop said it was over";
    }
    stop.reset();
    EXPECT_FALSE(processHasOpen(media));
}

}  // namespace
}  // namespace movira::testing
