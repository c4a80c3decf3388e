#include "tools/preview_host/pointer_click.h"

#include "platform/x11_connection.h"

#include <X11/extensions/XTest.h>

namespace movira::host {

namespace {

constexpr unsigned LeftButton = 1;

}  // namespace

bool clickAt(platform::Point screenPosition, std::string& error)
{
    Display* connection = platform::display();
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!connection || !XTestQueryExtension(connection, &eventBase, &errorBase, &major, &minor)) {
        error = "the X server has no XTest extension";
        return false;
    }
    // The move comes first on its own, so the control under the pointer is hot before the press.
    XTestFakeMotionEvent(connection, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XSync(connection, False);
    XTestFakeButtonEvent(connection, LeftButton, True, CurrentTime);
    XTestFakeButtonEvent(connection, LeftButton, False, CurrentTime);
    XSync(connection, False);
    return true;
}

}  // namespace movira::host
