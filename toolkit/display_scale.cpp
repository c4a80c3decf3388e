#include "toolkit/display_scale.h"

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
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(connection, DefaultRootWindow(connection), XA_RESOURCE_MANAGER, 0, 65536, False,
                           XA_STRING, &type, &format, &count, &after, &data) != Success || !data)
        return 0;
    int dpi = 0;
    if (const char* entry = std::strstr(reinterpret_cast<char*>(data), "Xft.dpi:"))
        dpi = std::atoi(entry + std::strlen("Xft.dpi:"));
    XFree(data);
    return dpi;
}

}  // namespace

int displayScale(Display* connection)
{
    return connection && resourceDpi(connection) >= HighDensityDpi ? 2 : 1;
}

}  // namespace movira::toolkit
