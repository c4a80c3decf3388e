#pragma once

#include "platform/window_handle.h"

namespace movira::platform {

// Stands for SetWindowPos with HWND_TOPMOST (true) or HWND_NOTOPMOST (false): _NET_WM_STATE_ABOVE
// set or cleared. Without a window manager a topmost window is raised, and clearing does nothing.
void setTopmost(WindowHandle window, bool topmost);

// Stands for SetForegroundWindow: _NET_ACTIVE_WINDOW, or raise and focus without a window manager.
void setForeground(WindowHandle window);

// Stands for SetFocus on a top-level window: gives it the keyboard focus if it is shown.
void focusWindow(WindowHandle window);

// Stands for the caption drag of a frameless window: asks the window manager to move the window
// with the pointer (_NET_WM_MOVERESIZE) from the pressed button at the given root position.
// False when no window manager runs; the caller then moves the window itself.
bool beginWindowDrag(WindowHandle window, Point rootPosition, unsigned button);

}  // namespace movira::platform
