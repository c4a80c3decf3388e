#pragma once

#include "platform/window_handle.h"

#include <optional>

namespace movira::platform {

// Stands for SetWindowRgn with a rectangle: the window shows itself, its children and what is
// drawn into it, and takes the pointer, only within `visible` (its own coordinates); nothing gives
// it all of itself again. A window whose X server lacks the shape extension stays whole.
void setWindowRegion(WindowHandle window, std::optional<Rect> visible);

}  // namespace movira::platform
