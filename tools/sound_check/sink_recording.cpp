/*
 * Captures the sink's sound through a parec child whose standard output is a pipe. A reader thread
 * turns the bytes into samples and notes, per read, how many samples there are so far and when
 * they came. take() works the playing times out from those notes, under the same mutex, so it can
 * be called while recording goes on. stop() relies on the end of the pipe to finish the thread.
 */
#include "tools/sound_check/sink_recording.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tools/sound_check/pulse_server.h"
#include "tools/x_server/child_ending.h"

extern char** environ;

namespace movira::test {

namespace {

constexpr std::chrono::seconds StartTimeout{20};
constexpr size_t BlockSamples = 240;  // 5 ms

}  // namespace

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

SinkRecording::SinkRecording(const PulseServer&)
{
    int pipeEnds[2];
    // Without a pipe, pid_ and descriptor_ stay -1 and no thread starts: stop() then has nothing
    // to do and take() is empty.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    const std::string monitor = std::string(PulseServer::SinkName) + ".monitor";
    const std::string rate = "--rate=" + std::to_string(PulseServer::SampleRate);
    const char* argv[] = {"parec", "--raw",         "--format=s16le", rate.c_str(), "--channels=1", "--latency-msec=5",
                          "-d",    monitor.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made as descriptor 1 loses the close-on-exec flag, while both original pipe ends
    // close by themselves in the child.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "parec", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // As long as this process held the writing end, the reader would never see the end of the
    // stream. Closing it also lets the thread finish at once when parec could not be started.
    close(pipeEnds[1]);
    descriptor_ = pipeEnds[0];
    reader_ = std::thread([this] { read(descriptor_); });
}

SinkRecording::~SinkRecording()
{
    stop();
}

void SinkRecording::stop()
{
    // The order matters: ending parec closes the pipe's last writing end, that ends the reader's
    // loop, and only after the join is the descriptor closed, so it is never closed under a
    // running read.
    if (pid_ > 0)
        endChildProcess(pid_, std::chrono::milliseconds(2000));
    pid_ = -1;
    if (reader_.joinable())
        reader_.join();
    if (descriptor_ >= 0)
        close(descriptor_);
    descriptor_ = -1;
}

void SinkRecording::read(int descriptor)
{
    std::vector<int16_t> block(BlockSamples);
    std::vector<uint8_t> bytes;
    for (;;) {
        uint8_t buffer[BlockSamples * 2];
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got <= 0)
            return;
        const double now = steadySeconds();
        bytes.insert(bytes.end(), buffer, buffer + got);
        // A read may stop in the middle of a sample; the odd byte stays in `bytes` and is
        // completed by the next read.
        const size_t whole = bytes.size() / 2;
        std::lock_guard lock(mutex_);
        // Low byte first, as s16le has it: 0x34 0x12 becomes 0x1234.
        for (size_t index = 0; index < whole; ++index)
            samples_.push_back(static_cast<int16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8)));
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole * 2));
        arrivals_.emplace_back(samples_.size(), now);
    }
}

bool SinkRecording::waitUntilRecording()
{
    const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            // The lock ends with this block, before the sleep, so the reader can add samples
            // meanwhile.
            std::lock_guard lock(mutex_);
            if (samples_.size() >= BlockSamples)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Backwards: a sample was played no later than any arrival at or after it, less the samples
// between it and the end of that arrival's block.
SinkRecording::Take SinkRecording::take() const
{
    std::lock_guard lock(mutex_);
    Take take;
    take.samples = samples_;
    take.playedAt.assign(samples_.size(), 0.0);
    const double rate = PulseServer::SampleRate;
    double bound = 1e300;  // the moment the sample after the current one was played at the latest
    size_t arrival = arrivals_.size();
    for (size_t index = samples_.size(); index-- > 0;) {
        // With arrivals (240, 1.000) and (480, 1.020), sample 479 gets 1.020 and sample 240 about
        // 1.015; sample 239 would follow just before that, but its own arrival caps it at 1.000.
        // The last arrival counts all samples, so the first pass always replaces the starting
        // bound.
        bound -= 1.0 / rate;
        while (arrival > 0 && arrivals_[arrival - 1].first > index) {
            --arrival;
            const auto& [end, moment] = arrivals_[arrival];
            bound = std::min(bound, moment - static_cast<double>(end - 1 - index) / rate);
        }
        take.playedAt[index] = bound;
    }
    return take;
}

}  // namespace movira::test
