#pragma once

#include "platform/window_handle.h"

#include <string_view>
#include <vector>

namespace movira::platform {

// Stands for FindWindowW with a class and a title: the first top-level window whose WM_CLASS
// class part and whose title (_NET_WM_NAME, else WM_NAME) are both exactly the given UTF-8
// texts. Top-level windows are those of _NET_CLIENT_LIST when a window manager publishes it,
// else the root's children. NoWindow when there is none or no X server.
WindowHandle findTopLevelWindow(std::string_view className, std::string_view title);

// Every such window, in the order findTopLevelWindow looks at them (EnumWindows with the same test).
std::vector<WindowHandle> findTopLevelWindows(std::string_view className, std::string_view title);

// The same with the window's role (WM_WINDOW_ROLE) in the place of its title.
WindowHandle findTopLevelWindowByRole(std::string_view className, std::string_view role);

}  // namespace movira::platform
