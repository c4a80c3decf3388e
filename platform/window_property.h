#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

// Reading X window properties: the one place that speaks XGetWindowProperty. The caller traps
// errors when the window may be gone.
namespace movira::platform {

// A property's 32-bit items (windows, atoms, cardinals), widened to long as Xlib hands them;
// nothing when the property is missing or not of that type and format.
std::optional<std::vector<long>> readLongProperty(Display* connection, Window window, Atom property, Atom type);

// A property's 8-bit text (strings, UTF-8 strings); nothing when the property is missing or not
// of that type and format.
std::optional<std::string> readTextProperty(Display* connection, Window window, Atom property, Atom type);

}  // namespace movira::platform
