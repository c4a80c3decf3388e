#pragma once

#include "ui/xml_wnd.h"

namespace movira {

// The translucent panel over the video area and the control bar at the end of playback, with
// the replay button. Owned by the preview window, which places and shows it.
class CMedioEndShadeWnd : public CXMLWnd {
public:
    CMedioEndShadeWnd();
    ~CMedioEndShadeWnd() override;

protected:
    void onClick(const toolkit::Notification& notification) override;
};

}  // namespace movira
