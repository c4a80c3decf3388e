/*
 * Asks for a window manager drag first, and grabs the pointer to move the window itself only if
 * that is refused. active_ is set only in the second case, so otherwise move and end do nothing.
 */
#include "toolkit/caption_drag.h"

#include "platform/window_placement.h"
#include "platform/window_stacking.h"

#include <X11/Xlib.h>

namespace movira::toolkit {

void CaptionDrag::begin(platform::Point rootPosition)
{
    if (platform::beginWindowDrag(window_, rootPosition, Button1))
        return;
    auto rect = platform::windowRect(window_);
    if (!rect)
        return;
    // A press at (130, 45) on a window at (100, 40) gives (30, 5), which move subtracts to keep
    // that point under the pointer.
    grabOffset_ = {rootPosition.x - rect->left, rootPosition.y - rect->top};
    XGrabPointer(connection_, window_, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
                 None, CurrentTime);
    active_ = true;
}

void CaptionDrag::move(platform::Point rootPosition)
{
    if (active_)
        XMoveWindow(connection_, window_, rootPosition.x - grabOffset_.x, rootPosition.y - grabOffset_.y);
}

void CaptionDrag::end()
{
    if (!active_)
        return;
    XUngrabPointer(connection_, CurrentTime);
    active_ = false;
}

}  // namespace movira::toolkit
