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

protected:
    void onPainted() override;

private:
    std::function<void()> redrawPicture_;
};

}  // namespace movira
