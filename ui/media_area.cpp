/*
 * Works out in logical units where the video and the overlay go, and scales such rectangles to
 * pixels.
 */
#include "ui/media_area.h"

namespace movira {

toolkit::Rect MediaArea::videoRect() const
{
    int left = filePages.left + margins.left;
    int top = filePages.top + margins.top;
    int width = filePages.width() - margins.left - margins.right;
    // Bar and recover strip both lie below the video: pages 400 high, margins of 10, bar 40 and
    // strip 30 leave 310.
    int height = filePages.height() - margins.top - margins.bottom - barHeight - recoverStripHeight;
    return {left, top, left + width, top + height};
}

toolkit::Rect MediaArea::overlayRect() const
{
    toolkit::Rect rect = videoRect();
    rect.bottom += barHeight;
    return rect;
}

toolkit::Rect toPixels(const toolkit::Rect& rect, int scale, toolkit::Point origin)
{
    // The origin is added unscaled, being in pixels already.
    return {origin.x + rect.left * scale, origin.y + rect.top * scale, origin.x + rect.right * scale,
            origin.y + rect.bottom * scale};
}

}  // namespace movira
