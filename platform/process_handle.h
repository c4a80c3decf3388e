#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace movira::platform {

// Stands for a process handle from OpenProcess(PROCESS_TERMINATE): a pidfd, which names the one
// process it was opened on even after that process has ended and its id is given to another.
class ProcessHandle {
public:
    // Nothing when no process has that id (or it cannot be opened).
    static std::optional<ProcessHandle> open(pid_t pid);
    ~ProcessHandle();
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&&) = delete;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    pid_t pid() const { return pid_; }

    // The image name of the process behind the handle, read after the handle was opened, so a
    // process that took a listed id over shows its own name; empty once the process has ended.
    std::string imageName() const;

    // Stands for TerminateProcess with exit code 0: the calling process ends itself at once with
    // exit code 0; any other process is sent SIGKILL through the handle, and the call returns
    // when it has ended or after half a second. False when it could not be signalled (ended, or
    // not ours to end).
    bool terminate();

private:
    ProcessHandle(pid_t pid, int descriptor) : pid_(pid), descriptor_(descriptor) {}
    bool isRunning() const;

    pid_t pid_;
    int descriptor_;
};

}  // namespace movira::platform
