#pragma once

#include "platform/window_handle.h"

#include <X11/Xlib.h>

// The minimised and maximised states of a top-level window, kept by the window manager.
namespace movira::platform {

// Stands for ShowWindow with SW_MINIMIZE: asks the window manager to iconify the window.
void minimizeWindow(WindowHandle window);

// Stands for WS_EX_TOOLWINDOW on a window without owner: called before the window is first
// mapped, its initial _NET_WM_STATE holds SKIP_TASKBAR and SKIP_PAGER, so that task lists and
// pagers leave it out.
void keepOutOfTaskList(WindowHandle window);

// Stands for ShowWindow with SW_MAXIMIZE or SW_RESTORE of a maximised window: asks the window
// manager to add or remove both maximised states; it resizes the window and reports the change
// in _NET_WM_STATE. False when no window manager runs; the caller then sizes the window itself.
bool requestMaximized(WindowHandle window, bool maximized);

// Stands for the full-screen style change of a top-level window: asks the window manager to add
// or remove _NET_WM_STATE_FULLSCREEN, which makes the window cover its monitor without frame and
// above panels, and restores its place afterwards. False when no window manager runs; the
// caller then places the window itself.
bool requestFullScreen(WindowHandle window, bool fullScreen);

// Stands for IsZoomed: whether the window's _NET_WM_STATE holds both maximised states.
bool isMaximizedState(WindowHandle window);

// Whether the event reports a change of the window's _NET_WM_STATE.
bool isStateChange(const XEvent& event);

}  // namespace movira::platform
