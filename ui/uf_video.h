#pragma once

#include "ui/xml_wnd.h"

namespace movira {

// The child window of the preview window that the engine's SDL video output draws into.
class UFVideo : public CXMLWnd {
public:
    UFVideo();
    ~UFVideo() override;
};

}  // namespace movira
