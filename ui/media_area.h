#pragma once

#include "toolkit/geometry.h"

namespace movira {

// Where the video and the end-of-playback overlay go on the media page, from the laid-out
// preview window: the file pages' rectangle, the media layout's margins, the control bar's and
// the recover strip's heights. All in the window's logical client coordinates.
struct MediaArea {
    toolkit::Rect filePages;
    toolkit::Edges margins;
    int barHeight = 0;
    int recoverStripHeight = 0;

    // The black area above the control bar.
    toolkit::Rect videoRect() const;
    // The video area together with the control bar below it.
    toolkit::Rect overlayRect() const;
};

// A logical rectangle in device pixels at the window's scale, moved by `origin` (pixels).
toolkit::Rect toPixels(const toolkit::Rect& rect, int scale, toolkit::Point origin = {});

}  // namespace movira
