#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <functional>

#include <string>

namespace movira::test {

// The window manager that MOVIRA_TEST_WINDOW_MANAGER names (a program, e.g. "openbox"), started
// on the test's private X server so that a run checks what the player does on a desktop; none
// when the variable is unset or empty. Made after the server, ended before it.
class TestWindowManager {
public:
    static constexpr const char* Variable = "MOVIRA_TEST_WINDOW_MANAGER";

    // Starts the manager and waits until it has announced itself on the root window.
    TestWindowManager();
    ~TestWindowManager();
    TestWindowManager(const TestWindowManager&) = delete;
    TestWindowManager& operator=(const TestWindowManager&) = delete;

    // False when one was asked for and did not come up; the reason is in error().
    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    bool waitUntilManaging();
    // Until `done` holds, nudging the manager meanwhile; false when it ended or the time passed.
    bool waitOn(Display* watcher, const std::function<bool()>& done);

    pid_t pid_ = -1;
    std::string error_;
};

}  // namespace movira::test
