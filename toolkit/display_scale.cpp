/*
 * Reads the dots-per-inch resource from the X root window and turns it into a whole drawing
 * factor.
 */
#include "toolkit/display_scale.h"

#include "platform/window_property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace movira::toolkit {

namespace {

constexpr int HighDensityDpi = 144;

// The root's RESOURCE_MANAGER text, read afresh (Xlib's copy is taken at connection time).
int resourceDpi(Display* connection)
{
    auto resources = platform::readTextProperty(connection, DefaultRootWindow(connection), XA_RESOURCE_MANAGER,
                                                XA_STRING);
    if (!resources)
        return 0;
    std::size_t entry = resources->find("Xft.dpi:");
    // atoi skips leading blanks and stops at the first character that is no digit, so a tab, 192
    // and a line end give 192.
    return entry == std::string::npos ? 0 : std::atoi(resources->c_str() + entry + std::strlen("Xft.dpi:"));
}

}  // namespace

int displayScale(Display* connection)
{
    // A missing connection or entry counts as normal density: 0 and 143 give 1, 144 gives 2.
    return connection && resourceDpi(connection) >= HighDensityDpi ? 2 : 1;
}

}  // namespace movira::toolkit
