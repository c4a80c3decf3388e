#pragma once

#include "ui/xml_wnd.h"

#include <functional>

namespace movira {

// The child window of the preview window that the engine's SDL video output draws into.
class UFVideo : public CXMLWnd {
public:
    UFVideo();
    ~UFVideo() override;

    // Draws the engine's last picture again over the window's background each time it is
    // painted (exposed, shown again), so a paused or ended playback never leaves it blank.
    void setPictureRedraw(std::function<void()> redraw) { redrawPicture_ = std::move(redraw); }
    // What the preview window does when the pointer moves over the video or double-clicks it.
    void setPointerHandlers(std::function<void()> moved, std::function<void()> doubleClicked)
    {
        pointerMoved_ = std::move(moved);
        doubleClicked_ = std::move(doubleClicked);
    }

protected:
    void onPainted() override;
    std::optional<std::intptr_t> handleCustomMessage(platform::MessageId message, std::intptr_t wParam,
                                                     std::intptr_t lParam) override;

private:
    std::function<void()> redrawPicture_;
    std::function<void()> pointerMoved_;
    std::function<void()> doubleClicked_;
};

}  // namespace movira
