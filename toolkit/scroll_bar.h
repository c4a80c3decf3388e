#pragma once

#include "toolkit/control.h"

#include <functional>

namespace movira::toolkit {

// A vertical scroll bar: a background and a thumb that can be dragged. No arrow buttons.
// Its look comes from the "VScrollBar" default attributes.
class ScrollBar : public Control {
public:
    std::string_view kind() const override { return "VScrollBar"; }

    // Content of `range` pixels more than the `page` that is visible.
    void setRange(int range, int page);
    int position() const { return position_; }
    // Set by code: fires no onScroll.
    void setPosition(int position);
    int range() const { return range_; }

    std::function<void(int)> onScroll;

    void setAttribute(std::string_view name, std::string_view value) override;
    bool acceptsPointer() const override { return true; }
    void paint(cairo_t* cr, const Rect& clip, int scale) override;
    void mouseEnter() override;
    void mouseLeave() override;
    void mouseDown(Point p) override;
    void mouseMove(Point p) override;
    void mouseUp(Point p) override;

private:
    Rect thumbRect() const;
    void moveTo(int position);

    int range_ = 0;
    int page_ = 0;
    int position_ = 0;
    bool hot_ = false;
    bool dragging_ = false;
    int dragStartY_ = 0;
    int dragStartPosition_ = 0;
    ImageSpec background_;
    ImageSpec thumbNormal_;
    ImageSpec thumbHot_;
    ImageSpec thumbPushed_;
};

}  // namespace movira::toolkit
