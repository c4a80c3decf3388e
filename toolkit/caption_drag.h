#pragma once

#include "platform/window_handle.h"

typedef struct _XDisplay Display;

namespace movira::toolkit {

// Moving a frameless window by its caption band. A window manager is asked to move the window
// with the pointer; without one the window follows the pointer itself while the button is held.
class CaptionDrag {
public:
    CaptionDrag(Display* connection, platform::WindowHandle window) : connection_(connection), window_(window) {}

    void begin(platform::Point rootPosition);
    bool active() const { return active_; }
    void move(platform::Point rootPosition);
    void end();

private:
    Display* connection_;
    platform::WindowHandle window_;
    bool active_ = false;
    platform::Point grabOffset_;
};

}  // namespace movira::toolkit
