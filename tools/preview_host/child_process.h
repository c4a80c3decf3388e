#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace movira::host {

// A process the host started without a shell (posix_spawn with an argument vector), with no
// signal blocked. The host waits for it; one still running when the object goes is killed and
// reaped, never left behind.
class ChildProcess {
public:
    // arguments[0] is the program's path. Nothing when it could not be started; error says why.
    static std::optional<ChildProcess> start(const std::vector<std::string>& arguments, std::string& error,
                                             bool silenceOutput = false);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    bool running() const { return !status_; }

    // Reaps the process if it has ended; its wait status, or nothing while it runs.
    std::optional<int> poll();
    int wait();
    void kill();

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}

    pid_t pid_ = -1;
    std::optional<int> status_;
};

// "exit status 0", "killed by signal 9".
std::string describeWaitStatus(int status);

}  // namespace movira::host
