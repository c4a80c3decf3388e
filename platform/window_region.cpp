/*
 * Sets or removes a window's bounding shape, replacing any earlier one.
 */
#include "platform/window_region.h"

#include "platform/x11_connection.h"

#include <X11/extensions/shape.h>

#include <algorithm>

namespace movira::platform {

void setWindowRegion(WindowHandle window, std::optional<Rect> visible)
{
    Display* connection = threadDisplay();
    int eventBase = 0, errorBase = 0;
    if (!connection || window == NoWindow || !XShapeQueryExtension(connection, &eventBase, &errorBase))
        return;
    if (!visible) {
        // A mask of None removes the shape altogether, whereas an empty rectangle would hide the
        // whole window.
        XShapeCombineMask(connection, window, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        // The sizes of an XRectangle are unsigned 16-bit values: a width of -6 becomes 0 here
        // instead of wrapping round to 65530.
        XRectangle rect{short(visible->left), short(visible->top), (unsigned short)(std::max(0, visible->width())),
                        (unsigned short)(std::max(0, visible->height()))};
        XShapeCombineRectangles(connection, window, ShapeBounding, 0, 0, &rect, 1, ShapeSet, Unsorted);
    }
    XFlush(connection);
}

}  // namespace movira::platform
