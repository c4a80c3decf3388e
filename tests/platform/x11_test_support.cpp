/*
 * Acts as a second X client for tests: createWindow makes windows on its own connection, and
 * waitFor reads that connection's event queue until a predicate matches. Both need the display to
 * be open. Events that do not match are taken off the queue while waiting, so a later waitFor
 * cannot find them.
 */
#include "tests/platform/x11_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

namespace movira::test {

Window ForeignClient::createWindow(const std::string& className, const std::string& title, bool map)
{
    Display* dpy = get();
    Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 100, 80, 0, 0, 0);
    // Without this mask the window's map and configure events would not reach waitFor.
    XSelectInput(dpy, window, StructureNotifyMask);
    if (!className.empty()) {
        std::string name = className;
        XClassHint hint{name.data(), name.data()};
        XSetClassHint(dpy, window, &hint);
    }
    if (!title.empty()) {
        XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False), XInternAtom(dpy, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
    }
    if (map)
        XMapWindow(dpy, window);
    // Waits until the server has handled the requests, so that other connections can find the
    // window.
    XSync(dpy, False);
    return window;
}

std::optional<XEvent> ForeignClient::waitFor(const std::function<bool(const XEvent&)>& matches,
                                             std::chrono::milliseconds timeout)
{
    Display* dpy = get();
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(dpy)) {
            XEvent event{};
            XNextEvent(dpy, &event);
            if (matches(event))
                return event;
        }
        // Sleeps at most 50 ms at a time, so the deadline is checked again even when no event
        // arrives.
        pollfd descriptor{ConnectionNumber(dpy), POLLIN, 0};
        poll(&descriptor, 1, 50);
    }
    return std::nullopt;
}

}  // namespace movira::test
