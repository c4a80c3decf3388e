#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace movira::test {

// A helper program started with its standard output on a pipe.
class Peer {
public:
    explicit Peer(const std::vector<std::string>& arguments);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    pid_t pid() const { return pid_; }
    // The next line of output (without its line feed), or nothing at the end or time-out.
    std::optional<std::string> readLine(int timeoutMs = 10000);
    // All output up to the end.
    std::string readAll(int timeoutMs = 10000);
    void killHard();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace movira::test
