#include "ui/xml_wnd.h"

#include "platform/screen_geometry.h"
#include "platform/window_placement.h"

namespace movira {

CXMLWnd::CXMLWnd(std::string layoutFile) : layoutFile_(std::move(layoutFile)) {}

CXMLWnd::~CXMLWnd() = default;

std::string_view CXMLWnd::windowClassName() const
{
    return "XMLWnd";
}

std::string CXMLWnd::layoutFile() const
{
    return layoutFile_;
}

bool CXMLWnd::isCursorInRect(const toolkit::Rect& rect) const
{
    auto window = platform::windowRect(handle());
    if (!window)
        return false;
    platform::Point cursor = platform::cursorPosition();
    // Without a system frame the client area starts at the window's own corner. Compared in
    // screen pixels, so a scaled window keeps the edges exact.
    toolkit::Point client{cursor.x - window->left, cursor.y - window->top};
    int s = scale();
    return toolkit::Rect{rect.left * s, rect.top * s, rect.right * s, rect.bottom * s}.contains(client);
}

}  // namespace movira
