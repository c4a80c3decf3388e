/*
 * Raises, activates, focuses and drags windows. Where a window manager runs, stacking, activation
 * and dragging are requested from it; without one, the code raises and focuses by itself and
 * leaves a drag to the caller. focusWindow is the exception and sets the focus directly in both
 * cases. For the topmost state it also matters whether the window is mapped, because that decides
 * between a message and a direct edit of the property.
 */
#include "platform/window_stacking.h"

#include "platform/window_manager.h"
#include "platform/window_property.h"
#include "platform/window_visibility.h"
#include "platform/x11_connection.h"

#include <X11/Xatom.h>

#include <vector>

namespace movira::platform {

namespace {

constexpr long NetWmStateRemove = 0;
constexpr long NetWmStateAdd = 1;
constexpr long SourceIsPager = 2;  // a request on the user's behalf, not refused as focus stealing
constexpr long MoveResizeMove = 8;

// Anything but IsUnmapped passes, so a mapped window under an unmapped ancestor counts here, while
// isWindowVisible would reject it.
bool isMapped(Display* connection, WindowHandle window)
{
    X11ErrorTrap trap(connection);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(connection, window, &attributes) && !trap.failed() &&
           attributes.map_state != IsUnmapped;
}

// An unmapped window carries its initial state in the property, which the manager reads at map.
// Only ABOVE changes: a minimised or maximised window stays so.
void setInitialAbove(Display* connection, WindowHandle window, bool topmost)
{
    const Atom state = atom("_NET_WM_STATE");
    const long above = long(atom("_NET_WM_STATE_ABOVE"));
    X11ErrorTrap trap(connection);
    // A missing property is read as an empty list of states.
    std::vector<long> states = readLongProperty(connection, window, state, XA_ATOM).value_or(std::vector<long>{});
    // Every old entry goes before one is added, so repeated calls leave no duplicates. MODAL and
    // ABOVE stay MODAL and ABOVE when topmost is true, and become MODAL alone when it is false.
    std::erase(states, above);
    if (topmost)
        states.push_back(above);
    if (states.empty())
        XDeleteProperty(connection, window, state);
    else
        XChangeProperty(connection, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
}

}  // namespace

void setTopmost(WindowHandle window, bool topmost)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    if (!windowManagerRunning(connection)) {
        if (topmost)
            XRaiseWindow(connection, window);
    } else if (isMapped(connection, window)) {
        // The 0 says that the message names no second state to change.
        sendToWindowManager(connection, window, "_NET_WM_STATE", topmost ? NetWmStateAdd : NetWmStateRemove,
                            static_cast<long>(atom("_NET_WM_STATE_ABOVE")), 0, SourceIsPager);
    } else {
        setInitialAbove(connection, window, topmost);
    }
    XFlush(connection);
}

void setForeground(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    if (windowManagerRunning(connection)) {
        sendToWindowManager(connection, window, "_NET_ACTIVE_WINDOW", SourceIsPager, CurrentTime);
        return;
    }
    X11ErrorTrap trap(connection);
    XRaiseWindow(connection, window);
    // The server refuses focus for a window that is not viewable, hence the check. The trap
    // catches what the check cannot, such as a window destroyed just after it; the trap inside
    // isMapped nests within this one.
    if (isMapped(connection, window))
        XSetInputFocus(connection, window, RevertToParent, CurrentTime);
}

void focusWindow(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow || !isWindowVisible(window))
        return;
    X11ErrorTrap trap(connection);
    XSetInputFocus(connection, window, RevertToParent, CurrentTime);
    // The result is not used: a window that vanished after the visibility check simply does not
    // get the focus.
    trap.failed();
}

bool beginWindowDrag(WindowHandle window, Point rootPosition, unsigned button)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow || !windowManagerRunning(connection))
        return false;
    // The manager grabs the pointer itself, so ours must be released first.
    XUngrabPointer(connection, CurrentTime);
    sendToWindowManager(connection, window, "_NET_WM_MOVERESIZE", rootPosition.x, rootPosition.y, MoveResizeMove,
                        static_cast<long>(button), SourceIsPager);
    // True means that a manager was found and asked, not that the drag has begun.
    return true;
}

}  // namespace movira::platform
