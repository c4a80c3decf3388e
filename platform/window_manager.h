#pragma once

#include <X11/Xlib.h>

#include <string>

// What the running window manager offers, and the EWMH requests sent to it.
namespace movira::platform {

// Whether an EWMH window manager runs (the root's _NET_SUPPORTING_WM_CHECK names a live window).
bool windowManagerRunning(Display* connection);

// Sends an EWMH request about a window to the root window and flushes.
void sendToWindowManager(Display* connection, Window window, const std::string& type, long l0, long l1 = 0, long l2 = 0,
                         long l3 = 0, long l4 = 0);

}  // namespace movira::platform
