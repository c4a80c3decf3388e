#pragma once

#include "platform/window_handle.h"

#include <X11/Xlib.h>

#include <chrono>

namespace movira::platform {

inline constexpr std::chrono::milliseconds HungWindowTimeout{5000};

// Stands for IsHungAppWindow: pings a window that lists _NET_WM_PING in its WM_PROTOCOLS and
// reports it hung when no answer comes within the time-out. A window that does not take pings
// cannot be tested and counts as responsive.
bool isHungWindow(WindowHandle window, std::chrono::milliseconds timeout = HungWindowTimeout);

// Lists _NET_WM_PING among the window's WM_PROTOCOLS, keeping the protocols it has.
void acceptPings(WindowHandle window);

// Answers the event if it is a _NET_WM_PING (sends it back to the root window, as EWMH asks) and
// returns true; returns false for any other event. The event loop calls it for ClientMessages.
bool answerPing(Display* connection, const XEvent& event);

}  // namespace movira::platform
