#pragma once

#include "platform/window_handle.h"

#include <X11/Xlib.h>

#include <map>
#include <vector>

namespace movira::test {

// Where the windows at the top of the screen were each time the X server mapped them, as the
// server's own stream of events tells it: a window shown somewhere before it is moved to its
// place takes, however short that moment, the clicks meant for what it covers there.
class MappingRecord {
public:
    // Follows the root window's children from now on, on a connection of its own.
    MappingRecord();
    ~MappingRecord();
    MappingRecord(const MappingRecord&) = delete;
    MappingRecord& operator=(const MappingRecord&) = delete;

    // The window's own places, or under a window manager those of the frame it was put in.
    struct Places {
        std::vector<platform::Rect> whenMapped;  // in the order of the mappings
        platform::Rect now;
    };
    Places placesOf(platform::WindowHandle window);

private:
    void readEvents();

    Display* connection_;
    std::map<platform::WindowHandle, platform::Rect> places_;          // the root's children as last placed
    std::map<platform::WindowHandle, platform::WindowHandle> frames_;  // a client's window: its frame
    std::map<platform::WindowHandle, std::vector<platform::Rect>> mapped_;
};

}  // namespace movira::test
