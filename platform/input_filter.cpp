/*
 * Decides by event type first and by window second: events other than keys, buttons and pointer
 * motion pass without a window lookup, and so does input to windows that are not our own.
 */
#include "platform/input_filter.h"

#include "platform/window_registry.h"

namespace movira::platform {

namespace {

bool isUserInput(int type)
{
    switch (type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool isInputAllowed(const XEvent& event)
{
    if (!isUserInput(event.type))
        return true;
    WindowHandle window = event.xany.window;
    return !isOwnWindow(window) || isWindowEnabled(window);
}

}  // namespace movira::platform
