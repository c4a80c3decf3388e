#pragma once

#include "platform/window_handle.h"

#include <optional>

namespace movira::platform {

// Stands for MoveWindow: moves and resizes the window; the position is relative to its parent.
void moveWindow(WindowHandle window, const Rect& rect);

// Stands for SetWindowPos with a new position only: moves a top-level window and marks the
// position as asked for (USPosition), so that a window manager shows a window not yet mapped
// there rather than where it would place it itself.
void placeWindow(WindowHandle window, Point position);

// Stands for the WM_GETMINMAXINFO answer of a top-level window: WM_NORMAL_HINTS with the
// smallest size and, when given, the largest (a fixed-size window gives its own size for both).
void setSizeLimits(WindowHandle window, Size minimum, std::optional<Size> maximum);

// Stands for GetWindowRect: the window's rectangle in screen coordinates; nothing when the window
// does not exist.
std::optional<Rect> windowRect(WindowHandle window);

}  // namespace movira::platform
