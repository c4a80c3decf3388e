/*
 * Runs a player without screen or sound card and gives tests two ways to observe it: the reports
 * it makes and the samples it writes to disk. The fixture sets SDL's environment and registers the
 * log as callback; start() then opens a medium and unpauses it. Reports arrive through
 * ReportLog::record, which stores them under a mutex and wakes waiting tests. The sample readers
 * look at the audio file as it stands at the time of the call.
 */
#include "tests/engine/player_harness.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace movira::testing {

std::string mediaPath(const std::string& name)
{
    return std::string(MOVIRA_TEST_MEDIA_DIR) + "/" + name;
}

void ReportLog::record(void* log, PlayerReport kind, double position, double duration)
{
    auto* self = static_cast<ReportLog*>(log);
    {
        std::lock_guard lock(self->mutex_);
        self->reports_.push_back({position, duration, kind});
    }
    // Notified after the lock is released, so a woken waiter does not at once block on the mutex.
    self->condition_.notify_all();
}

std::vector<Report> ReportLog::reports() const
{
    std::lock_guard lock(mutex_);
    return reports_;
}

bool ReportLog::waitFor(const std::function<bool(const Report&)>& predicate, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // All stored reports are searched, so one made before the call satisfies the wait at once;
    // clear() first if only new ones should count. The predicate runs with the mutex held and must
    // not call back into this log.
    return condition_.wait_for(lock, timeout, [&] { return std::any_of(reports_.begin(), reports_.end(), predicate); });
}

bool ReportLog::waitForEnd(double duration, std::chrono::milliseconds timeout)
{
    return waitFor([duration](const Report& r) { return r.kind == PlayerReport::Ended && r.position == duration; },
                   timeout);
}

void ReportLog::clear()
{
    std::lock_guard lock(mutex_);
    reports_.clear();
}

PlayerTest::PlayerTest() : diskAudioFile_("/tmp/movira-disk-audio-" + std::to_string(getpid()) + ".raw")
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", diskAudioFile_.c_str(), 1);
    // One device buffer of 1024 sample frames at 48 kHz lasts about 21 ms.
    setenv("SDL_DISKAUDIODELAY", "21", 1);
    // A test may have forced a channel count in this same process; it must not carry over into the
    // next one.
    unsetenv("SDL_AUDIO_CHANNELS");
    player_.setPositionCallback(&ReportLog::record, &log_);
}

PlayerTest::~PlayerTest()
{
    // Stopped while log_ still exists, and before the output file is removed.
    player_.stop();
    std::remove(diskAudioFile_.c_str());
}

double PlayerTest::start(const std::string& name)
{
    EXPECT_EQ(player_.open(mediaPath(name), DisplayMode::Automatic), 1) << name;
    const std::vector<Report> opened = log_.reports();
    // EXPECT rather than ASSERT, because a function returning a value cannot use ASSERT; hence the
    // 0.0 fallback below.
    EXPECT_FALSE(opened.empty());
    player_.setPaused(Paused::No);
    return opened.empty() ? 0.0 : opened.back().duration;
}

std::vector<int16_t> PlayerTest::playedSamples() const
{
    std::ifstream file(diskAudioFile_, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // An odd last byte, half a sample, is dropped: 5 bytes give 2 samples.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::copy_n(bytes.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    return samples;
}

size_t PlayerTest::playedSampleCount() const
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(diskAudioFile_, error);
    return error ? 0 : size_t(bytes / 2);
}

int peakOf(const std::vector<int16_t>& samples, size_t begin, size_t end)
{
    int peak = 0;
    for (size_t i = begin; i < std::min(end, samples.size()); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

}  // namespace movira::testing
