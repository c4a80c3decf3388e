#pragma once

#include "platform/window_handle.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace movira::host {

// The host application's top-level window, by which the player finds the host (class and title
// of app/host_link.h): it shows the
// preview's state, and it takes no user input while the player has it disabled.
class HostWindow {
public:
    // Nothing without an X server. Out of the task list: task lists and pagers leave the window
    // out (the desktop entry's host, whose window the user never asked for).
    static std::unique_ptr<HostWindow> create(bool outOfTaskList = false);

    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    platform::WindowHandle handle() const { return window_; }

    void setState(const std::string& state);
    // Iconified by the window manager, out of the user's way; without one it stays as it is.
    void minimize();
    // WM_ENABLE from the player.
    void setInputEnabled(bool enabled);
    bool inputEnabled() const;

    // Events of this window that are not posted messages: exposure and user input.
    void handleEvent(const XEvent& event);

private:
    HostWindow(Display* connection, Window window) : connection_(connection), window_(window) {}
    void redraw();

    Display* connection_;
    Window window_;
    std::string state_ = "starting the preview";
};

}  // namespace movira::host
