#pragma once

#include "platform/window_handle.h"

namespace movira::platform {

// Stands for the owner given to CreateWindowEx: WM_TRANSIENT_FOR, which keeps the window above
// its owner.
void setOwner(WindowHandle window, WindowHandle owner);

// Stands for GetWindow with GW_OWNER; NoWindow when the window has no owner.
WindowHandle ownerOf(WindowHandle window);

enum class WindowType { Normal, Dialog, Utility };

// Stands for WS_POPUP (Dialog) and WS_EX_TOOLWINDOW (Utility): _NET_WM_WINDOW_TYPE.
void setWindowType(WindowHandle window, WindowType type);

// Stands for WS_EX_NOACTIVATE: WM_HINTS without input, so that the window manager never gives
// the window the keyboard focus (which would take the keys from the window it lies on).
void refuseFocus(WindowHandle window);

// Stands for a window without system frame: Motif hints asking for no decorations.
void removeDecorations(WindowHandle window);

}  // namespace movira::platform
