#pragma once

#include "platform/window_handle.h"

namespace movira::platform {

// Stands for GetCursorPos: the pointer's position in screen coordinates ({0, 0} without a display).
Point cursorPosition();

// Stands for the work area of MonitorFromPoint: the window manager's work area of the current
// desktop (_NET_WORKAREA) when it contains the point, else the whole screen.
Rect workAreaAt(Point point);

// Stands for the monitor rectangle of MonitorFromPoint: the active RandR monitor that contains
// the point (the first one when none does), else the whole screen.
Rect monitorAt(Point point);

}  // namespace movira::platform
