#include "tools/x_server/child_ending.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace movira {

namespace {

// Whether the process ended within the time: a pidfd becomes readable when it does.
bool endsWithin(pid_t pid, std::chrono::milliseconds time)
{
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0)
        return true;  // already gone, or not ours: nothing to wait for
    pollfd ended{descriptor, POLLIN, 0};
    const bool done = poll(&ended, 1, int(time.count())) > 0;
    close(descriptor);
    return done;
}

}  // namespace

bool endChildProcess(pid_t pid, std::chrono::milliseconds grace, int* status)
{
    kill(pid, SIGTERM);
    const bool polite = endsWithin(pid, grace);
    if (!polite)
        kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return polite;
}

}  // namespace movira
