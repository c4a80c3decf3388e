#include "platform/process_handle.h"

#include "platform/process_snapshot.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace movira::platform {

namespace {

constexpr int GraceMs = 500;

}  // namespace

std::optional<ProcessHandle> ProcessHandle::open(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0)
        return std::nullopt;
    return ProcessHandle(pid, descriptor);
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : pid_(other.pid_), descriptor_(other.descriptor_)
{
    other.descriptor_ = -1;
}

ProcessHandle::~ProcessHandle()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

bool ProcessHandle::isRunning() const
{
    // The descriptor becomes readable when the process ends.
    pollfd descriptor{descriptor_, POLLIN, 0};
    return poll(&descriptor, 1, 0) == 0;
}

std::string ProcessHandle::imageName() const
{
    std::string name = std::filesystem::path(executableOfProcess(pid_)).filename().string();
    // Read through the id: only if the process behind the handle still runs is the id still its.
    return isRunning() ? name : std::string();
}

bool ProcessHandle::terminate()
{
    if (pid_ == getpid())
        std::_Exit(0);
    if (syscall(SYS_pidfd_send_signal, descriptor_, SIGKILL, nullptr, 0) != 0)
        return false;
    // SIGKILL takes effect shortly after the call returns; waiting for it (bounded) keeps the
    // next snapshot from listing the process as running.
    pollfd descriptor{descriptor_, POLLIN, 0};
    poll(&descriptor, 1, GraceMs);
    return true;
}

}  // namespace movira::platform
