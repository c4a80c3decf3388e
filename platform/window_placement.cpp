/*
 * Writes and reads a window's geometry through Xlib, on the calling thread's connection. The three
 * setters do nothing without a display or for NoWindow, and the reader then answers nothing.
 * Placing a window and limiting its size both go through one read-change-write helper for the size
 * hints, so neither wipes what the other stored. Only the reader sets an error trap of its own.
 */
#include "platform/window_placement.h"

#include "platform/x11_connection.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <functional>

namespace movira::platform {

namespace {

// Changes some of a window's size hints; the others (an asked-for position, size limits) stay.
void changeNormalHints(Display* connection, WindowHandle window, const std::function<void(XSizeHints&)>& change)
{
    // XAllocSizeHints returns zeroed memory, so when the window has no hints yet and the read
    // below fills in nothing, the change starts from empty flags.
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    long supplied = 0;
    XGetWMNormalHints(connection, window, hints, &supplied);
    change(*hints);
    XSetWMNormalHints(connection, window, hints);
    XFree(hints);
}

}  // namespace

void moveWindow(WindowHandle window, const Rect& rect)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // X11 has no empty windows; the smallest is 1 by 1.
    auto width = static_cast<unsigned>(std::max(1, rect.width()));
    auto height = static_cast<unsigned>(std::max(1, rect.height()));
    XMoveResizeWindow(connection, window, rect.left, rect.top, width, height);
    XFlush(connection);
}

void placeWindow(WindowHandle window, Point position)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // The hint only tells a window manager that the position was asked for; the actual move is the
    // separate request below.
    changeNormalHints(connection, window, [&](XSizeHints& hints) {
        hints.flags |= USPosition | PPosition;
        hints.x = position.x;
        hints.y = position.y;
    });
    XMoveWindow(connection, window, position.x, position.y);
    XFlush(connection);
}

void setSizeLimits(WindowHandle window, Size minimum, std::optional<Size> maximum)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    changeNormalHints(connection, window, [&](XSizeHints& hints) {
        // Without a maximum, an earlier PMaxSize is cleared and the old maximum fields no longer
        // count. Other flags, such as USPosition from placeWindow, survive.
        hints.flags = (hints.flags & ~PMaxSize) | PMinSize | (maximum ? PMaxSize : 0);
        hints.min_width = minimum.width;
        hints.min_height = minimum.height;
        if (maximum) {
            hints.max_width = maximum->width;
            hints.max_height = maximum->height;
        }
    });
}

std::optional<Rect> windowRect(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return std::nullopt;
    X11ErrorTrap trap(connection);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(connection, window, &attributes) || trap.failed())
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = None;
    // The attributes give a position relative to the parent, which may be a manager's frame, so
    // the window's own origin is translated to the root instead. An origin found at 100, 50 with a
    // size of 640 by 480 gives 100, 50, 740, 530.
    if (!XTranslateCoordinates(connection, window, attributes.root, 0, 0, &x, &y, &child) || trap.failed())
        return std::nullopt;
    return Rect{x, y, x + attributes.width, y + attributes.height};
}

}  // namespace movira::platform
