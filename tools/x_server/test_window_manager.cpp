#include "tools/x_server/test_window_manager.h"

#include "platform/window_manager.h"
#include "platform/window_property.h"
#include "platform/x11_connection.h"
#include "tools/x_server/child_ending.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

extern char** environ;

namespace movira::test {

namespace {

constexpr std::chrono::seconds StartTimeout{20};
constexpr std::chrono::milliseconds NudgeInterval{100};
constexpr std::chrono::milliseconds EndGrace{5000};

struct DisplayCloser {
    void operator()(Display* connection) const { XCloseDisplay(connection); }
};

// Whether the manager lists the window among the windows it manages.
bool listsClient(Display* connection, Window window)
{
    platform::X11ErrorTrap trap(connection);
    auto clients = platform::readLongProperty(connection, DefaultRootWindow(connection),
                                              XInternAtom(connection, "_NET_CLIENT_LIST", False), XA_WINDOW);
    return clients && std::find(clients->begin(), clients->end(), long(window)) != clients->end();
}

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
    const int failed = posix_spawnp(&pid_, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        pid_ = -1;
        error_ = std::string("cannot start the window manager ") + program;
    } else if (!waitUntilManaging()) {
        error_ = std::string(program) + " did not come up as a window manager";
    }
}

TestWindowManager::~TestWindowManager()
{
    if (pid_ > 0 && !endChildProcess(pid_, EndGrace))
        std::fprintf(stderr, "the window manager did not end on SIGTERM within %lld ms; killed\n",
                     static_cast<long long>(EndGrace.count()));
}

// Waits until the manager has announced itself on the root window and then until it manages a
// window of its own: Openbox sets its check window before its event loop runs, and the requests
// that reach it in between wait in its connection's queue until the next event arrives, so a
// window mapped at once would never be taken on. A property change on the root, repeated while
// waiting, is such an event.
// The probe window goes before the connection does, and the wait goes on until the manager has let
// it go: the X server hands the connection's window ids to the next client, whose first window a
// busy manager would otherwise still treat as the probe (placing it, 1 by 1 pixels, in the middle
// of the screen).
bool TestWindowManager::waitUntilManaging()
{
    std::unique_ptr<Display, DisplayCloser> connection(XOpenDisplay(nullptr));
    if (!connection)
        return false;
    Display* watcher = connection.get();
    const Window root = DefaultRootWindow(watcher);
    XSelectInput(watcher, root, PropertyChangeMask);
    const Window probe = XCreateSimpleWindow(watcher, root, 0, 0, 1, 1, 0, 0, 0);
    XSync(watcher, False);
    if (!waitOn(watcher, [&] { return platform::windowManagerRunning(watcher); }))
        return false;
    XMapWindow(watcher, probe);
    if (!waitOn(watcher, [&] { return listsClient(watcher, probe); }))
        return false;
    XDestroyWindow(watcher, probe);
    return waitOn(watcher, [&] { return !listsClient(watcher, probe); });
}

bool TestWindowManager::waitOn(Display* watcher, const std::function<bool()>& done)
{
    const Window root = DefaultRootWindow(watcher);
    const Atom nudge = XInternAtom(watcher, "MOVIRA_TEST_NUDGE", False);
    const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline || waitpid(pid_, nullptr, WNOHANG) == pid_)
            return false;
        const long nothing = 0;
        XChangeProperty(watcher, root, nudge, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&nothing), 1);
        XFlush(watcher);
        pollfd descriptor{ConnectionNumber(watcher), POLLIN, 0};
        poll(&descriptor, 1, int(NudgeInterval.count()));
        while (XPending(watcher) > 0) {
            XEvent event;
            XNextEvent(watcher, &event);
        }
    }
    return true;
}

}  // namespace movira::test
