/*
 * Runs a child program with its standard output on a pipe and turns the stamped lines it prints
 * into events. Starting hands the process id and the pipe's read end to one object, which each
 * read drains by at most one buffer. Finishing interrupts the child, keeps draining until it is
 * reaped, and the destructor does the same if nobody has.
 */
#include "bench/preview/host_process.h"

#include "bench/bench_clock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

extern char** environ;

namespace movira::bench {

namespace {

// The host ends the player and itself quickly once interrupted; longer means it hangs.
constexpr int FinishTimeoutMs = 10000;
constexpr int FinishCheckMs = 20;

std::optional<HostEvent> parseEvent(const std::string& line, double receivedAt)
{
    double stamp = 0;
    int consumed = 0;
    // A missing "]" still converts one value, so only consumed staying 0 reveals it. For "[
    // 0.123] ready" consumed is 11, where the text begins.
    if (std::sscanf(line.c_str(), "[%lf] %n", &stamp, &consumed) != 1 || consumed == 0)
        return std::nullopt;
    return HostEvent{stamp, receivedAt, line.substr(consumed)};
}

}  // namespace

std::optional<HostProcess> HostProcess::start(const std::vector<std::string>& arguments, std::string& error)
{
    int fds[2];
    // Close-on-exec keeps both ends out of the child; the duplicate made on its standard output
    // lacks the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "cannot make a pipe";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the write end is open, the reader would never see the end of output.
    close(fds[1]);
    if (failed != 0) {
        close(fds[0]);
        error = "cannot start " + arguments[0] + ": " + std::strerror(failed);
        return std::nullopt;
    }
    return HostProcess(pid, fds[0]);
}

HostProcess::HostProcess(HostProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      output_(std::exchange(other.output_, -1)),
      pending_(std::move(other.pending_)),
      hostZero_(other.hostZero_)
{
}

HostProcess::~HostProcess()
{
    if (pid_ > 0)
        finish();
    closeOutput();
}

void HostProcess::closeOutput()
{
    if (output_ >= 0)
        close(output_);
    output_ = -1;
}

std::vector<HostEvent> HostProcess::read(int timeoutMs)
{
    std::vector<HostEvent> events;
    if (output_ < 0)
        return events;
    pollfd descriptor{output_, POLLIN, 0};
    if (poll(&descriptor, 1, timeoutMs) <= 0)
        return events;
    const double receivedAt = wallSeconds();
    char buffer[4096];
    ssize_t count = ::read(output_, buffer, sizeof buffer);
    if (count <= 0) {
        closeOutput();
        return events;
    }
    // A line cut off by the buffer's end waits here for the next call.
    pending_.append(buffer, size_t(count));
    size_t end = 0;
    while ((end = pending_.find('\n')) != std::string::npos) {
        if (std::optional<HostEvent> event = parseEvent(pending_.substr(0, end), receivedAt)) {
            // Arrival 100.130 with stamp 0.123 gives 100.007; a later 100.020 leaves that
            // unchanged.
            hostZero_ = std::min(hostZero_, receivedAt - event->hostSeconds);
            events.push_back(std::move(*event));
        }
        pending_.erase(0, end + 1);
    }
    return events;
}

int HostProcess::finish()
{
    if (pid_ <= 0)
        return 0;
    kill(pid_, SIGINT);
    int status = 0;
    for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; waited += FinishCheckMs) {
        if (waited >= FinishTimeoutMs) {
            kill(pid_, SIGKILL);
            // SIGKILL cannot be ignored, so this wait may block.
            waitpid(pid_, &status, 0);
            break;
        }
        // Drained so that a host writing its last lines never blocks on a full pipe.
        read(FinishCheckMs);
        // With the pipe closed, read returns at once and the loop would spin.
        if (output_ < 0)
            usleep(FinishCheckMs * 1000);
    }
    // Makes a second call, or the destructor, leave the reaped id alone.
    pid_ = -1;
    return status;
}

}  // namespace movira::bench
