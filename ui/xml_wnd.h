#pragma once

#include "toolkit/window.h"

#include <string>

namespace movira {

// The base of the player's windows: a skinned window built from one layout file of the skin
// package, in the window class "XMLWnd".
class CXMLWnd : public toolkit::Window {
public:
    // `layoutFile` is the layout's path inside the skin package, fixed for the window's life.
    explicit CXMLWnd(std::string layoutFile);
    ~CXMLWnd() override;

    std::string_view windowClassName() const override;
    std::string layoutFile() const override;

    // Whether the mouse cursor lies in `rect`, given in this window's client coordinates: left
    // and top inclusive, right and bottom exclusive.
    bool isCursorInRect(const toolkit::Rect& rect) const;

private:
    const std::string layoutFile_;
};

}  // namespace movira
