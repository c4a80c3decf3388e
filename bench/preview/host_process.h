#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace movira::bench {

// One event line of the preview host ("[   0.123] ready: ..."): the host's own time stamp, the
// bench's clock when the line arrived, and the text after the stamp.
struct HostEvent {
    double hostSeconds = 0;
    double receivedAt = 0;
    std::string text;
};

// The preview host started without a shell, its output read line by line through a pipe. One
// still running when the object goes is interrupted (it then ends the player and removes its
// copy of the file) and reaped; killed if it does not end.
class HostProcess {
public:
    // arguments[0] is the program's path. Nothing when it could not be started; error says why.
    static std::optional<HostProcess> start(const std::vector<std::string>& arguments, std::string& error);

    HostProcess(HostProcess&& other) noexcept;
    HostProcess& operator=(HostProcess&&) = delete;
    HostProcess(const HostProcess&) = delete;
    ~HostProcess();

    // Waits up to timeoutMs for output; the complete lines that came. Empty at the end of output.
    std::vector<HostEvent> read(int timeoutMs);
    bool outputEnded() const { return output_ < 0; }

    // The bench's clock reading of the host's time zero: each line was stamped before it arrived,
    // so the earliest arrival minus stamp is the closest bound.
    double hostZero() const { return hostZero_; }

    // Asks the host to end (SIGINT) and waits for it; its wait status.
    int finish();

private:
    HostProcess(pid_t pid, int output) : pid_(pid), output_(output) {}
    void closeOutput();

    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
    double hostZero_ = 1e300;
};

}  // namespace movira::bench
