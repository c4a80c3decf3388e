#pragma once

#include "platform/window_handle.h"

namespace movira::platform {

// Stands for IsWindow: whether the window exists.
bool isWindow(WindowHandle window);

// Stands for IsWindowVisible: whether the window and all its ancestors are mapped.
bool isWindowVisible(WindowHandle window);

// Stands for ShowWindow with SW_SHOWNORMAL: maps the window.
void showWindow(WindowHandle window);

// Stands for ShowWindow with SW_HIDE: unmaps the window, or withdraws it when it is top-level.
void hideWindow(WindowHandle window);

}  // namespace movira::platform
