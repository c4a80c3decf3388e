/*
 * Starts a helper program with its standard output on a pipe and hands that output to the tests by
 * line or in one piece. Text read beyond a line stays in pending_, which both readers use up
 * before the pipe. The destructor kills and collects a child still held.
 */
#include "tests/platform/process_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

extern char** environ;

namespace movira::test {

Peer::Peer(const std::vector<std::string>& arguments)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 1 lacks the close-on-exec flag, so it alone survives into the helper.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While this end stayed open here, reading could not reach the end of the output.
    close(fds[1]);
    out_ = fds[0];
}

Peer::~Peer()
{
    killHard();
    if (out_ >= 0)
        close(out_);
}

std::optional<std::string> Peer::readLine(int timeoutMs)
{
    while (true) {
        // One read may bring several lines: "a\nb\n" returns "a" now and "b" on the next call.
        if (auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        pollfd descriptor{out_, POLLIN, 0};
        char buffer[256];
        if (poll(&descriptor, 1, timeoutMs) <= 0)
            return std::nullopt;
        ssize_t count = read(out_, buffer, sizeof buffer);
        if (count <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string Peer::readAll(int timeoutMs)
{
    std::string all = std::exchange(pending_, {});
    char buffer[256];
    pollfd descriptor{out_, POLLIN, 0};
    while (poll(&descriptor, 1, timeoutMs) > 0) {
        ssize_t count = read(out_, buffer, sizeof buffer);
        if (count <= 0)
            break;
        all.append(buffer, static_cast<std::size_t>(count));
    }
    return all;
}

void Peer::killHard()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace movira::test
