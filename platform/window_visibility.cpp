#include "platform/window_visibility.h"

#include "platform/x11_connection.h"

namespace movira::platform {

namespace {

bool attributesOf(WindowHandle window, XWindowAttributes& attributes)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return false;
    X11ErrorTrap trap(connection);
    Status status = XGetWindowAttributes(connection, window, &attributes);
    return status != 0 && !trap.failed();
}

}  // namespace

bool isWindow(WindowHandle window)
{
    XWindowAttributes attributes{};
    return attributesOf(window, attributes);
}

bool isWindowVisible(WindowHandle window)
{
    XWindowAttributes attributes{};
    return attributesOf(window, attributes) && attributes.map_state != IsUnmapped;
}

void showWindow(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    XMapWindow(connection, window);
    XFlush(connection);
}

void hideWindow(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // XWithdrawWindow also tells a window manager that a top-level window is gone, not iconified.
    XWithdrawWindow(connection, window, DefaultScreen(connection));
    XFlush(connection);
}

}  // namespace movira::platform
