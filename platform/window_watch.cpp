#include "platform/window_watch.h"

#include "platform/x11_connection.h"

namespace movira::platform {

bool watchDestruction(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return false;
    // The event mask is this client's own on the window: the owner's selections are untouched.
    X11ErrorTrap trap(connection);
    XSelectInput(connection, window, StructureNotifyMask);
    // Selected on a window that still exists, the destruction cannot be missed any more.
    XWindowAttributes attributes{};
    return XGetWindowAttributes(connection, window, &attributes) != 0 && !trap.failed();
}

bool isDestructionOf(const XEvent& event, WindowHandle window)
{
    return event.type == DestroyNotify && event.xdestroywindow.window == window;
}

}  // namespace movira::platform
