#pragma once

#include "platform/window_handle.h"

#include <X11/Xlib.h>

#include <string_view>

// How a window names itself to the desktop and to other clients.
namespace movira::platform {

// Stands for the class name given to CreateWindowEx: WM_CLASS with the resource name "movira".
void setWindowClass(WindowHandle window, std::string_view className);

// Stands for SetWindowText: WM_NAME and _NET_WM_NAME (UTF-8).
void setWindowTitle(WindowHandle window, std::string_view title);

// Has no Win32 counterpart: WM_WINDOW_ROLE, a name that stays while the title changes, by which
// other clients find the window (findTopLevelWindowByRole).
void setWindowRole(WindowHandle window, std::string_view role);

// Stands for the system menu's close item: WM_PROTOCOLS lists WM_DELETE_WINDOW only, so a
// window manager's close button asks the window instead of ending its connection.
void acceptCloseRequests(WindowHandle window);

// Whether the event is a window manager's request to close the window (WM_DELETE_WINDOW).
bool isCloseRequest(const XEvent& event);

}  // namespace movira::platform
