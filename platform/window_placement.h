#pragma once

#include "platform/window_handle.h"

#include <optional>

namespace movira::platform {

// Stands for MoveWindow: moves and resizes the window; the position is relative to its parent.
void moveWindow(WindowHandle window, const Rect& rect);

// Stands for GetWindowRect: the window's rectangle in screen coordinates; nothing when the window
// does not exist.
std::optional<Rect> windowRect(WindowHandle window);

}  // namespace movira::platform
