#pragma once

#include <string>
#include <sys/types.h>

namespace movira::test {

// A private X server for one test: starts Xvfb on a free display number (Xvfb picks the lowest
// free one itself), points DISPLAY at it while the object lives, and ends the server afterwards.
// The server also ends if the test process dies.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // False when the server could not be started; the reason is in error().
    bool running() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    // ":N"
    const std::string& displayName() const { return displayName_; }

private:
    pid_t pid_ = -1;
    std::string displayName_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
    std::string error_;
};

}  // namespace movira::test
