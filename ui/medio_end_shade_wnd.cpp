#include "ui/medio_end_shade_wnd.h"

#include "platform/posted_messages.h"
#include "platform/window_relations.h"
#include "toolkit/control.h"
#include "ui/player_messages.h"

namespace movira {

CMedioEndShadeWnd::CMedioEndShadeWnd() : CXMLWnd("preview/MedioEndShadeWnd.xml") {}

CMedioEndShadeWnd::~CMedioEndShadeWnd() = default;

void CMedioEndShadeWnd::initWindow()
{
    findControl(ReplayButtonName)->onClick = [this] { replay(); };
}

void CMedioEndShadeWnd::replay()
{
    platform::postMessage(platform::ownerOf(handle()), WM_REPLAY, 0, 0);
    // The panel stays for the next end of the file.
    showWindow(false);
}

}  // namespace movira
