#pragma once

#include "platform/window_handle.h"

// The windows this process created, with their enabled flag. The toolkit registers each window
// it creates and ignores user input for a window while its flag is clear.
namespace movira::platform {

void registerOwnWindow(WindowHandle window);
void unregisterOwnWindow(WindowHandle window);
bool isOwnWindow(WindowHandle window);

// Stands for EnableWindow. For our own windows it sets the flag; a window of another process is
// sent WM_ENABLE (wParam 1 or 0) as a posted message, which the host honours.
void setWindowEnabled(WindowHandle window, bool enabled);

// Stands for IsWindowEnabled. Our own windows report their flag; the state of a foreign window
// is not known here, so it counts as enabled.
bool isWindowEnabled(WindowHandle window);

}  // namespace movira::platform
