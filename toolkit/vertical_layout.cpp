/*
 * Adds an optional scroll bar to a vertical box. Every scroll, by drag, wheel or code, ends in
 * setRect, which lays the children out again shifted by the bar's position. The bar is held apart
 * from the children, so host changes, hit testing and painting are passed to it explicitly.
 */
#include "toolkit/vertical_layout.h"

namespace movira::toolkit {

namespace {
constexpr int WheelStepPixels = 40;
constexpr int DefaultScrollBarWidth = 10;
}  // namespace

void VerticalLayout::setAttribute(std::string_view name, std::string_view value)
{
    if (name == "vscrollbar") {
        if (parseBool(value))
            enableScrolling();
        else
            scrollBar_.reset();
    } else {
        BoxLayout::setAttribute(name, value);
    }
}

void VerticalLayout::enableScrolling()
{
    if (scrollBar_)
        return;
    scrollBar_ = std::make_unique<ScrollBar>();
    scrollBar_->setFixedWidth(DefaultScrollBarWidth);
    scrollBar_->setParent(this);
    scrollBar_->setHost(host());
    // The bar has already stored its new position, so laying out again in the same rectangle is
    // enough to move the children.
    scrollBar_->onScroll = [this](int) {
        setRect(rect());
        invalidate();
    };
}

void VerticalLayout::setHost(ControlHost* host)
{
    BoxLayout::setHost(host);
    if (scrollBar_)
        scrollBar_->setHost(host);
}

void VerticalLayout::setRect(const Rect& rect)
{
    if (!scrollBar_) {
        BoxLayout::setRect(rect);
        return;
    }
    Control::setRect(rect);
    Rect inner = inset().shrink(rect);
    // A first pass at full width finds out whether the content fits without the bar.
    layoutChildren(inner, scrollBar_->position());
    bool overflow = contentLength() > inner.height();
    scrollBar_->setVisible(overflow);
    if (overflow) {
        // Narrower content may wrap into more lines, so lay out again beside the bar.
        Rect beside = inner;
        beside.right -= scrollBar_->fixedWidth();
        layoutChildren(beside, scrollBar_->position());
        // Content 500 high in a view of 200 gives range 300. setRange may pull the position back,
        // say from 350 to 300, so the children are laid out once more with the result.
        scrollBar_->setRange(contentLength() - inner.height(), inner.height());
        layoutChildren(beside, scrollBar_->position());
        scrollBar_->setRect({rect.right - scrollBar_->fixedWidth(), rect.top, rect.right, rect.bottom});
    } else {
        // A zero range also resets the position to 0, matching the unshifted layout below.
        scrollBar_->setRange(0, inner.height());
        layoutChildren(inner, 0);
    }
}

void VerticalLayout::scrollTo(int position)
{
    if (!scrollBar_)
        return;
    scrollBar_->setPosition(position);
    setRect(rect());
    invalidate();
}

Control* VerticalLayout::controlAt(Point p)
{
    // The bar is tested first because it is painted over the children.
    if (scrollBar_ && isVisible() && scrollBar_->isVisible() && scrollBar_->rect().contains(p))
        return scrollBar_.get();
    return BoxLayout::controlAt(p);
}

bool VerticalLayout::wheel(int steps)
{
    // With nothing to scroll, the wheel is reported as not handled.
    if (!scrollBar_ || !scrollBar_->isVisible())
        return false;
    // Positive steps scroll up: three steps from position 200 lead to 80. setPosition clamps the
    // result at both ends.
    scrollTo(scrollBar_->position() - steps * WheelStepPixels);
    return true;
}

void VerticalLayout::paint(cairo_t* cr, const Rect& clip, int scale)
{
    BoxLayout::paint(cr, clip, scale);
    // Painted last so that children cannot cover the bar.
    if (scrollBar_ && isVisible())
        scrollBar_->paint(cr, intersect(rect(), clip), scale);
}

}  // namespace movira::toolkit
