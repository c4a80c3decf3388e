/*
 * Finds the pointer and the screen rectangle that belongs to a point, asking for the current state
 * on each call. The public functions take their connection from threadDisplay and return zeros
 * when there is none. workAreaAt and monitorAt try the more exact source first and fall back to
 * the whole screen.
 */
#include "platform/screen_geometry.h"

#include "platform/window_property.h"
#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <optional>
#include <vector>

namespace movira::platform {

namespace {

// A property that cannot be read becomes an empty list, so callers need to check only the size.
std::vector<long> cardinals(Display* connection, Window window, const char* name)
{
    return readLongProperty(connection, window, atom(name), XA_CARDINAL).value_or(std::vector<long>{});
}

std::optional<Rect> managerWorkArea(Display* connection)
{
    Window root = DefaultRootWindow(connection);
    auto areas = cardinals(connection, root, "_NET_WORKAREA");
    auto desktop = cardinals(connection, root, "_NET_CURRENT_DESKTOP");
    std::size_t index = desktop.empty() ? 0 : static_cast<std::size_t>(desktop.front());
    // Each desktop has four values: x, y, width and height. Desktop 1 therefore needs 4 * (1 + 1)
    // = 8 values and starts at index 4; a shorter list gives no area.
    if (areas.size() < 4 * (index + 1))
        return std::nullopt;
    const long* area = &areas[4 * index];
    // Sizes become exclusive edges: an area at 0, 30 of 1920 by 1050 ends at right 1920 and bottom
    // 1080.
    return Rect{static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[0] + area[2]),
                static_cast<int>(area[1] + area[3])};
}

Rect wholeScreen(Display* connection)
{
    int screen = DefaultScreen(connection);
    return Rect{0, 0, DisplayWidth(connection, screen), DisplayHeight(connection, screen)};
}

std::vector<Rect> activeMonitors(Display* connection)
{
    int eventBase = 0;
    int errorBase = 0;
    // The monitor calls belong to an extension the server may lack; the empty list then sends
    // monitorAt to the whole screen.
    if (!XRRQueryExtension(connection, &eventBase, &errorBase))
        return {};
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(connection, DefaultRootWindow(connection), True, &count);
    std::vector<Rect> rects;
    for (int i = 0; i < count; ++i)
        rects.push_back(
            {monitors[i].x, monitors[i].y, monitors[i].x + monitors[i].width, monitors[i].y + monitors[i].height});
    if (monitors)
        XRRFreeMonitors(monitors);
    return rects;
}

}  // namespace

Point cursorPosition()
{
    Display* connection = threadDisplay();
    if (!connection)
        return {};
    Window rootReturn = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned mask = 0;
    // Only the root coordinates are used, but the call requires a place for every output.
    XQueryPointer(connection, DefaultRootWindow(connection), &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
    return {rootX, rootY};
}

Rect workAreaAt(Point point)
{
    Display* connection = threadDisplay();
    if (!connection)
        return {};
    // A point outside the area, such as one on a panel, gets the whole screen instead.
    if (auto area = managerWorkArea(connection); area && area->contains(point))
        return *area;
    return wholeScreen(connection);
}

Rect monitorAt(Point point)
{
    Display* connection = threadDisplay();
    if (!connection)
        return {};
    const std::vector<Rect> monitors = activeMonitors(connection);
    for (const Rect& monitor : monitors) {
        if (monitor.contains(point))
            return monitor;
    }
    return monitors.empty() ? wholeScreen(connection) : monitors.front();
}

}  // namespace movira::platform
