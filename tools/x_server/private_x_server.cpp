#include "tools/x_server/private_x_server.h"

#include "tools/x_server/child_ending.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace movira {

namespace {

// Generous: on a machine with every core busy a just-started Xvfb was seen to wait 8 to 16 s for
// its first turn on a core.
constexpr int StartTimeoutMs = 60000;
constexpr std::chrono::milliseconds EndGrace{5000};

// Xvfb writes its display number to the descriptor once it accepts connections.
std::string readDisplayNumber(int fd)
{
    std::string number;
    while (true) {
        pollfd descriptor{fd, POLLIN, 0};
        char c = 0;
        if (poll(&descriptor, 1, StartTimeoutMs) <= 0 || read(fd, &c, 1) != 1)
            return {};
        if (c == '\n')
            return number;
        number += c;
    }
}

[[noreturn]] void runServer(pid_t parent, int displayFd)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
    dup2(displayFd, 3);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // -noreset: without it the server resets when its last client leaves, under the player.
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
           static_cast<char*>(nullptr));
    _exit(127);
}

}  // namespace

PrivateXServer::PrivateXServer()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "cannot make a pipe for Xvfb";
        return;
    }
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0)
        runServer(parent, fds[1]);
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        error_ = "cannot start Xvfb";
        return;
    }
    pid_ = child;
    std::string number = readDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start";
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return;
    }
    displayName_ = ":" + number;
    setenv("DISPLAY", displayName_.c_str(), 1);
}

PrivateXServer::~PrivateXServer()
{
    if (pid_ > 0 && !endChildProcess(pid_, EndGrace))
        std::fprintf(stderr, "Xvfb %s did not end on SIGTERM within %lld ms; killed\n", displayName_.c_str(),
                     static_cast<long long>(EndGrace.count()));
}

void PrivateXServer::kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace movira
