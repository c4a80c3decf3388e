/*
 * Tells whether a window manager is alive and sends it requests, over a connection supplied by the
 * caller. The two functions are independent: sendToWindowManager does not check for a manager, so
 * a caller that depends on one asks windowManagerRunning first. A null connection gives false or
 * sends nothing.
 */
#include "platform/window_manager.h"

#include "platform/window_property.h"
#include "platform/x11_connection.h"

#include <X11/Xatom.h>

namespace movira::platform {

namespace {

Window supportingWindow(Display* connection, Window window)
{
    auto found = readLongProperty(connection, window, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    // Anything but exactly one id counts as no window.
    return found && found->size() == 1 ? Window(found->front()) : None;
}

}  // namespace

bool windowManagerRunning(Display* connection)
{
    if (!connection)
        return false;
    X11ErrorTrap trap(connection);
    Window check = supportingWindow(connection, DefaultRootWindow(connection));
    // A stale property from a window manager that has ended names a window that is gone or no
    // longer points to itself.
    bool live = check != None && supportingWindow(connection, check) == check;
    return live && !trap.failed();
}

void sendToWindowManager(Display* connection, Window window, const std::string& type, long l0, long l1, long l2,
                         long l3, long l4)
{
    if (!connection)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // The event names the window concerned but goes to the root, where these masks reach the
    // window manager.
    XSendEvent(connection, DefaultRootWindow(connection), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    // Without the flush the request could sit in Xlib's buffer until a later call sends it.
    XFlush(connection);
}

}  // namespace movira::platform
