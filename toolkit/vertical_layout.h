#pragma once

#include "toolkit/box_layout.h"
#include "toolkit/scroll_bar.h"

#include <memory>

namespace movira::toolkit {

// A column of children; with vscrollbar="true" a scroll area whose bar takes the shared
// "VScrollBar" look and which scrolls on the wheel.
class VerticalLayout : public BoxLayout {
public:
    VerticalLayout() : BoxLayout(Orientation::Vertical) {}
    std::string_view kind() const override { return "VerticalLayout"; }

    ScrollBar* scrollBar() const { return scrollBar_.get(); }
    int scrollPosition() const { return scrollBar_ ? scrollBar_->position() : 0; }
    void scrollTo(int position);

    void setAttribute(std::string_view name, std::string_view value) override;
    void setHost(ControlHost* host) override;
    void setRect(const Rect& rect) override;
    Control* controlAt(Point p) override;
    bool wheel(int steps) override;
    void paint(cairo_t* cr, const Rect& clip, int scale) override;

private:
    void enableScrolling();
    std::unique_ptr<ScrollBar> scrollBar_;
};

}  // namespace movira::toolkit
