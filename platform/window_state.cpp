/*
 * Changes and reads the states that a window manager keeps for a top-level window. Maximising and
 * full screen are requests: true means the manager was asked, and the outcome shows only once it
 * updates _NET_WM_STATE. isStateChange recognises the event for that update, after which
 * isMaximizedState reads the new value. The event arrives only if PropertyChangeMask is selected
 * on the window.
 */
#include "platform/window_state.h"

#include "platform/window_manager.h"
#include "platform/window_property.h"
#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace movira::platform {

namespace {

constexpr long NetWmStateRemove = 0;
constexpr long NetWmStateAdd = 1;
constexpr long SourceIsApplication = 1;

}  // namespace

void minimizeWindow(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // Xlib sends the manager a message here and does not unmap the window itself, so without a
    // manager nothing happens.
    XIconifyWindow(connection, window, DefaultScreen(connection));
    XFlush(connection);
}

void keepOutOfTaskList(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    const long states[]{long(atom("_NET_WM_STATE_SKIP_TASKBAR")), long(atom("_NET_WM_STATE_SKIP_PAGER"))};
    // The whole list of states is replaced, so this has to come before other initial states are
    // set. A later setTopmost on the unmapped window keeps both entries.
    XChangeProperty(connection, window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), 2);
}

bool requestMaximized(WindowHandle window, bool maximized)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow || !windowManagerRunning(connection))
        return false;
    // Both directions travel in one message, so the manager can change them in a single step.
    sendToWindowManager(connection, window, "_NET_WM_STATE", maximized ? NetWmStateAdd : NetWmStateRemove,
                        long(atom("_NET_WM_STATE_MAXIMIZED_VERT")), long(atom("_NET_WM_STATE_MAXIMIZED_HORZ")),
                        SourceIsApplication);
    return true;
}

bool requestFullScreen(WindowHandle window, bool fullScreen)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow || !windowManagerRunning(connection))
        return false;
    sendToWindowManager(connection, window, "_NET_WM_STATE", fullScreen ? NetWmStateAdd : NetWmStateRemove,
                        long(atom("_NET_WM_STATE_FULLSCREEN")), 0, SourceIsApplication);
    return true;
}

bool isMaximizedState(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return false;
    X11ErrorTrap trap(connection);
    auto states = readLongProperty(connection, window, atom("_NET_WM_STATE"), XA_ATOM);
    // A window that has gone and one without the property both count as not maximised.
    if (trap.failed() || !states)
        return false;
    auto holds = [&](const char* name) {
        return std::find(states->begin(), states->end(), long(atom(name))) != states->end();
    };
    // A window maximised in one direction only does not count.
    return holds("_NET_WM_STATE_MAXIMIZED_VERT") && holds("_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool isStateChange(const XEvent& event)
{
    // The type is tested first because XEvent is a union and xproperty holds meaningful data only
    // for PropertyNotify. The window is not compared, so the caller has to know whose event it is.
    return event.type == PropertyNotify && event.xproperty.atom == atom("_NET_WM_STATE");
}

}  // namespace movira::platform
