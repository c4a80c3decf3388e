#pragma once

#include "ui/xml_wnd.h"

namespace movira {

// The translucent panel over the video area and the control bar at the end of playback, with
// the replay button. Owned by the preview window, which places and shows it.
class CMedioEndShadeWnd : public CXMLWnd {
public:
    // The replay button of the layout, the one control the overlay looks up.
    static constexpr std::string_view ReplayButtonName = "rebroadBtn";

    CMedioEndShadeWnd();
    ~CMedioEndShadeWnd() override;

protected:
    void initWindow() override;

private:
    void replay();
};

}  // namespace movira
