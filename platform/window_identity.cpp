/*
 * Writes and reads the properties by which a window identifies itself and its process, and covers
 * both ends of a close request. Each function that takes a window does nothing, or returns nothing
 * or false, without a connection or for NoWindow. requestClose builds the message that
 * isCloseRequest recognises, so the two must agree on both atoms. windowProcess and requestClose
 * run under an X11ErrorTrap, since the window they address may belong to another client and vanish
 * at any time.
 */
#include "platform/window_identity.h"

#include "platform/window_property.h"
#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <string>

namespace movira::platform {

void setWindowClass(WindowHandle window, std::string_view className)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // XClassHint takes writable, zero-terminated strings, which a string_view does not provide;
    // hence the local copies.
    std::string classPart(className);
    std::string resourceName = "movira";
    XClassHint hint{resourceName.data(), classPart.data()};
    XSetClassHint(connection, window, &hint);
}

void setWindowTitle(WindowHandle window, std::string_view title)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // XStoreName reads up to a terminating zero, which the view may lack. The second property is
    // sent by byte count instead.
    std::string name(title);
    XStoreName(connection, window, name.c_str());
    XChangeProperty(connection, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), int(name.size()));
}

void setWindowProcess(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // Xlib expects format 32 data as an array of long, even where long has 64 bits, so the id is
    // widened before its address is passed.
    long pid = long(getpid());
    XChangeProperty(connection, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // The zeroed buffer is one byte larger than the length passed on, so the name stays terminated
    // even if it is cut short.
    char machine[256] = {};
    if (gethostname(machine, sizeof machine - 1) == 0)
        XChangeProperty(connection, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(machine), int(std::string_view(machine).size()));
}

std::optional<pid_t> windowProcess(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return std::nullopt;
    X11ErrorTrap trap(connection);
    auto pid = readLongProperty(connection, window, atom("_NET_WM_PID"), XA_CARDINAL);
    // Other clients can write this property, so only a single positive value is accepted as an id.
    if (!pid || pid->size() != 1 || (*pid)[0] <= 0)
        return std::nullopt;
    return pid_t((*pid)[0]);
}

void setWindowRole(WindowHandle window, std::string_view role)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    std::string name(role);
    XChangeProperty(connection, window, atom("WM_WINDOW_ROLE"), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), int(name.size()));
}

void acceptCloseRequests(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    Atom deleteWindow = atom("WM_DELETE_WINDOW");
    // This call replaces the window's whole protocol list; a further protocol would have to go
    // into the same call.
    XSetWMProtocols(connection, window, &deleteWindow, 1);
}

bool isCloseRequest(const XEvent& event)
{
    // The type is tested first because xclient is a union member that holds meaningful data only
    // for a ClientMessage.
    return event.type == ClientMessage && event.xclient.message_type == atom("WM_PROTOCOLS") &&
           Atom(event.xclient.data.l[0]) == atom("WM_DELETE_WINDOW");
}

bool requestClose(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    X11ErrorTrap trap(connection);
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(connection, window, False, NoEventMask, &event);
    // A vanished window shows up as an X error, not in the result of XSendEvent, so the answer
    // comes from the trap.
    return !trap.failed();
}

}  // namespace movira::platform
