/*
 * Passes repaints, pointer moves and double clicks of the video window on to the callbacks set by
 * its owner.
 */
#include "ui/uf_video.h"

namespace movira {

UFVideo::UFVideo() : CXMLWnd("UFVideo.xml") {}

UFVideo::~UFVideo() = default;

void UFVideo::onPainted()
{
    if (redrawPicture_)
        redrawPicture_();
}

std::optional<std::intptr_t> UFVideo::handleCustomMessage(platform::MessageId message, std::intptr_t, std::intptr_t)
{
    // Null marks a message not dealt with here, an empty function a callback not set; both return
    // no result.
    const std::function<void()>* handler = message == toolkit::WM_MOUSEMOVE       ? &pointerMoved_
                                           : message == toolkit::WM_LBUTTONDBLCLK ? &doubleClicked_
                                                                                  : nullptr;
    if (!handler || !*handler)
        return std::nullopt;
    (*handler)();
    return 0;
}

}  // namespace movira
