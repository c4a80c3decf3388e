#pragma once

#include "platform/window_handle.h"

#include <X11/Xlib.h>

// Watching a window of another process for its end. Windows tells an owned window nothing when
// its owner's process dies; here the owner's destruction reaches the watcher as an event.
namespace movira::platform {

// Asks the X server to tell the calling thread's connection when `window` is destroyed. False
// when the window is already gone, so that nothing is waited for that never comes.
bool watchDestruction(WindowHandle window);

// Whether the event tells that `window` was destroyed.
bool isDestructionOf(const XEvent& event, WindowHandle window);

}  // namespace movira::platform
