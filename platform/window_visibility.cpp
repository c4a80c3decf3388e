/*
 * Asks the server whether a window exists or can be seen, and maps or unmaps it. Both queries rest
 * on one trapped attribute request, so a destroyed window gives false instead of an error. Nothing
 * is cached, and an answer can be out of date as soon as it is given.
 */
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

// Sets no trap itself, so the caller needs one around it, as hideWindow has.
bool isTopLevel(Display* connection, WindowHandle window)
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(connection, window, &root, &parent, &children, &count))
        return false;
    // Xlib allocates the list of children even though only the parent is wanted here; it is null
    // for a window without any.
    if (children)
        XFree(children);
    return parent == root;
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
    return attributesOf(window, attributes) && attributes.map_state == IsViewable;
}

void showWindow(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // A window manager may intercept this request and map the window later, so isWindowVisible can
    // still be false right afterwards.
    XMapWindow(connection, window);
    XFlush(connection);
}

void hideWindow(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // The trap synchronises the connection when it ends, so no flush is needed after the
    // unmapping.
    X11ErrorTrap trap(connection);
    if (isTopLevel(connection, window))
        XWithdrawWindow(connection, window, DefaultScreen(connection));  // tells a manager: gone, not iconified
    else
        XUnmapWindow(connection, window);
}

}  // namespace movira::platform
