#pragma once

#include <X11/Xlib.h>

namespace movira::platform {

// Whether the event loop may act on the event. Pointer and key input to one of our own windows
// is dropped while the window is disabled (setWindowEnabled), as Windows gives a disabled window
// no input; every other event passes.
bool isInputAllowed(const XEvent& event);

}  // namespace movira::platform
