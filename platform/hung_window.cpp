/*
 * Tests whether a window's client still handles events by sending it a _NET_WM_PING and waiting
 * for the copy that comes back through the root window. The asking side selects root events, sends
 * a stamped ping, then reads events until the matching answer or the deadline. The answering side
 * is here too: acceptPings announces the protocol and answerPing returns the pings the event loop
 * receives.
 */
#include "platform/hung_window.h"

#include "platform/x11_connection.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <memory>
#include <vector>

namespace movira::platform {

namespace {

struct DisplayCloser {
    void operator()(Display* connection) const { XCloseDisplay(connection); }
};

bool takesPings(Display* connection, Window window)
{
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(connection, window, &protocols, &count))
        return false;
    bool found = false;
    for (int i = 0; i < count; ++i)
        found = found || protocols[i] == atom("_NET_WM_PING");
    XFree(protocols);
    return found;
}

// The answer must carry this ping's stamp and window, so a late answer to an earlier ping or one
// for another window is passed over.
bool isPingReply(const XEvent& event, Window window, long stamp)
{
    return event.type == ClientMessage && event.xclient.message_type == atom("WM_PROTOCOLS") &&
           static_cast<Atom>(event.xclient.data.l[0]) == atom("_NET_WM_PING") && event.xclient.data.l[1] == stamp &&
           static_cast<Window>(event.xclient.data.l[2]) == window;
}

bool awaitPingReply(Display* connection, Window window, long stamp, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Xlib may already hold events in memory, where poll would not see them, so its queue is
        // emptied before waiting on the socket.
        while (XPending(connection)) {
            XEvent event{};
            XNextEvent(connection, &event);
            if (isPingReply(event, window, stamp))
                return true;
        }
        // The cast truncates: 0.6 ms left counts as 0 and ends the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd descriptor{ConnectionNumber(connection), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

}  // namespace

bool isHungWindow(WindowHandle window, std::chrono::milliseconds timeout)
{
    initX11Threads();
    // A private connection, so that waiting for the answer takes no event from anybody else.
    std::unique_ptr<Display, DisplayCloser> connection{XOpenDisplay(nullptr)};
    if (!connection || window == NoWindow)
        return false;
    Display* dpy = connection.get();
    // Declared after the connection, so it is destroyed before the connection closes.
    X11ErrorTrap trap(dpy);
    if (!takesPings(dpy, window) || trap.failed())
        return false;
    Window root = DefaultRootWindow(dpy);
    // Selected before the ping goes out, so that a quick answer is not missed.
    XSelectInput(dpy, root, SubstructureNotifyMask);

    static std::atomic<long> nextStamp{1};
    long stamp = nextStamp++;
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = window;
    ping.xclient.message_type = atom("WM_PROTOCOLS");
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = static_cast<long>(atom("_NET_WM_PING"));
    ping.xclient.data.l[1] = stamp;
    ping.xclient.data.l[2] = static_cast<long>(window);
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(dpy, window, False, NoEventMask, &ping);
    if (trap.failed())
        return false;
    return !awaitPingReply(dpy, window, stamp, timeout);
}

// XSetWMProtocols replaces the whole property, so the present protocols are read first and written
// back with the ping added. A window that already lists it is left as it is.
void acceptPings(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    std::vector<Atom> list;
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(connection, window, &protocols, &count)) {
        list.assign(protocols, protocols + count);
        XFree(protocols);
    }
    Atom ping = atom("_NET_WM_PING");
    for (Atom protocol : list)
        if (protocol == ping)
            return;
    list.push_back(ping);
    XSetWMProtocols(connection, window, list.data(), static_cast<int>(list.size()));
    XFlush(connection);
}

bool answerPing(Display* connection, const XEvent& event)
{
    if (event.type != ClientMessage || event.xclient.message_type != atom("WM_PROTOCOLS") ||
        static_cast<Atom>(event.xclient.data.l[0]) != atom("_NET_WM_PING"))
        return false;
    // The window field tells the directions apart: a ping names its target window, an answer names
    // the root.
    Window root = DefaultRootWindow(connection);
    if (event.xclient.window == root)
        return true;  // an answer travelling back, nothing to do
    // The data stays as it came, so the asker can match the stamp and the window.
    XEvent reply = event;
    reply.xclient.window = root;
    XSendEvent(connection, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
    XFlush(connection);
    return true;
}

}  // namespace movira::platform
