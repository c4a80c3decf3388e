/*
 * Blocks the three interrupt signals and reads them from a signalfd instead; the destructor closes
 * it and unblocks them. take() does not wait, and gives 0 when nothing has come.
 */
#include "tools/preview_host/interrupt_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace movira::host {

namespace {

sigset_t interruptSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

InterruptSignals::InterruptSignals()
{
    sigset_t set = interruptSet();
    // Blocked first, since a signal left unblocked would still take its normal action.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) == 0)
        fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

InterruptSignals::~InterruptSignals()
{
    if (fd_ >= 0)
        close(fd_);
    sigset_t set = interruptSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int InterruptSignals::take()
{
    signalfd_siginfo info{};
    if (fd_ < 0 || read(fd_, &info, sizeof info) != sizeof info)
        return 0;
    return int(info.ssi_signo);
}

}  // namespace movira::host
