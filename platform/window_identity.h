#pragma once

#include "platform/window_handle.h"

#include <X11/Xlib.h>

#include <sys/types.h>

#include <optional>
#include <string_view>

// How a window names itself to the desktop and to other clients.
namespace movira::platform {

// Stands for the class name given to CreateWindowEx: WM_CLASS with the resource name "movira".
void setWindowClass(WindowHandle window, std::string_view className);

// Stands for SetWindowText: WM_NAME and _NET_WM_NAME (UTF-8).
void setWindowTitle(WindowHandle window, std::string_view title);

// The process that made the window, as GetWindowThreadProcessId reports it: _NET_WM_PID with the
// calling process's id, beside WM_CLIENT_MACHINE, the machine it runs on.
void setWindowProcess(WindowHandle window);

// Stands for GetWindowThreadProcessId: the window's _NET_WM_PID; nothing when it does not say
// (or is gone).
std::optional<pid_t> windowProcess(WindowHandle window);

// Has no Win32 counterpart: WM_WINDOW_ROLE, a name that stays while the title changes, by which
// other clients find the window (findTopLevelWindowByRole).
void setWindowRole(WindowHandle window, std::string_view role);

// Stands for the system menu's close item: WM_PROTOCOLS lists WM_DELETE_WINDOW only, so a
// window manager's close button asks the window instead of ending its connection.
void acceptCloseRequests(WindowHandle window);

// Whether the event is a window manager's request to close the window (WM_DELETE_WINDOW).
bool isCloseRequest(const XEvent& event);

// Stands for posting WM_SYSCOMMAND with SC_CLOSE to another process's window: the request a
// window manager's close button sends (WM_DELETE_WINDOW). False when the window is gone or
// there is no X server.
bool requestClose(WindowHandle window);

}  // namespace movira::platform
