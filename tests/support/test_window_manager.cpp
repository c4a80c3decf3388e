/*
 * Runs the window manager named by an environment variable for as long as the object lives. The
 * constructor returns once the manager is in charge of the display, or sets error_ if it can't
 * start or does not come up. With the variable unset or empty, nothing is started.
 */
#include "tests/support/test_window_manager.h"

#include "platform/window_manager.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>

extern char** environ;

namespace movira::test {

namespace {

constexpr std::chrono::seconds StartTimeout{20};

struct DisplayCloser {
    void operator()(Display* connection) const { XCloseDisplay(connection); }
};

}  // namespace

TestWindowManager::TestWindowManager()
{
    const char* program = std::getenv(Variable);
    if (!program || !*program)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its chatter about menus and themes is of no use in a test's log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    // The child inherits DISPLAY through environ, so it must already name the wanted server.
    const int failed = posix_spawnp(&pid_, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        // The destructor then sends no signal; kill() with -1 would reach every process it may
        // signal.
        pid_ = -1;
        error_ = std::string("cannot start the window manager ") + program;
    } else if (!waitUntilManaging()) {
        error_ = std::string(program) + " did not come up as a window manager";
    }
}

TestWindowManager::~TestWindowManager()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

// Watches the root window's properties until the manager's check window is there and alive.
bool TestWindowManager::waitUntilManaging()
{
    // A connection of its own keeps the event selection and the discarded events away from other
    // connections.
    std::unique_ptr<Display, DisplayCloser> connection(XOpenDisplay(nullptr));
    if (!connection)
        return false;
    Display* watcher = connection.get();
    // Selected before the first check, so that a change between a check and the poll still wakes
    // it.
    XSelectInput(watcher, DefaultRootWindow(watcher), PropertyChangeMask);
    XSync(watcher, False);
    const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (!platform::windowManagerRunning(watcher)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A manager that has exited ends the wait at once.
        if (left.count() <= 0 || waitpid(pid_, nullptr, WNOHANG) == pid_)
            return false;
        pollfd descriptor{ConnectionNumber(watcher), POLLIN, 0};
        poll(&descriptor, 1, int(left.count()));
        while (XPending(watcher) > 0) {
            XEvent event;
            XNextEvent(watcher, &event);
        }
    }
    return true;
}

}  // namespace movira::test
