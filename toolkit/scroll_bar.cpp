/*
 * Maps a scroll position between 0 and range_ to a thumb on a vertical track, and pointer movement
 * back to a position. Painting, hit testing and dragging share the geometry from thumbRect. User
 * moves go through moveTo, which reports to onScroll, while setRange and setPosition change the
 * position silently.
 */
#include "toolkit/scroll_bar.h"

namespace movira::toolkit {

namespace {
constexpr int MinThumbLength = 16;
}

void ScrollBar::setRange(int range, int page)
{
    range_ = std::max(0, range);
    page_ = std::max(0, page);
    position_ = std::clamp(position_, 0, range_);
}

void ScrollBar::setPosition(int position)
{
    position_ = std::clamp(position, 0, range_);
    invalidate();
}

void ScrollBar::setAttribute(std::string_view name, std::string_view value)
{
    if (name == "bknormalimage")
        background_ = ImageSpec::parse(value);
    else if (name == "thumbnormalimage")
        thumbNormal_ = ImageSpec::parse(value);
    else if (name == "thumbhotimage")
        thumbHot_ = ImageSpec::parse(value);
    else if (name == "thumbpushedimage")
        thumbPushed_ = ImageSpec::parse(value);
    else
        Control::setAttribute(name, value);
}

Rect ScrollBar::thumbRect() const
{
    const Rect& r = rect();
    int track = r.height();
    int total = range_ + page_;
    if (total <= 0)
        return r;
    // The thumb takes the page's share of the track: with track 200, range 300 and page 100 it is
    // 200 * 100 / 400 = 50 high, and position 150 puts it 150 * 150 / 300 = 75 below the top. The
    // minimum is capped by the track, as std::clamp needs its lower bound not above its upper.
    int length = std::clamp(track * page_ / total, std::min(MinThumbLength, track), track);
    int top = range_ > 0 ? r.top + (track - length) * position_ / range_ : r.top;
    return {r.left, top, r.right, top + length};
}

void ScrollBar::moveTo(int position)
{
    int clamped = std::clamp(position, 0, range_);
    // A move that ends where it began, such as paging past either end, fires no callback.
    if (clamped == position_)
        return;
    position_ = clamped;
    if (onScroll)
        onScroll(position_);
}

void ScrollBar::paint(cairo_t* cr, const Rect& clip, int scale)
{
    if (!needsPaint(clip))
        return;
    paintBackground(cr, scale);
    drawImage(cr, background_, rect(), scale);
    const ImageSpec& thumb = dragging_ && !thumbPushed_.isEmpty() ? thumbPushed_
                             : hot_ && !thumbHot_.isEmpty()       ? thumbHot_
                                                                  : thumbNormal_;
    drawImage(cr, thumb, thumbRect(), scale);
}

void ScrollBar::mouseEnter()
{
    hot_ = true;
    invalidate();
}

void ScrollBar::mouseLeave()
{
    hot_ = false;
    invalidate();
}

void ScrollBar::mouseDown(Point p)
{
    Rect thumb = thumbRect();
    if (!thumb.contains(p)) {
        // A press on the track pages towards the pointer.
        moveTo(position_ + (p.y < thumb.top ? -page_ : page_));
        thumb = thumbRect();
    }
    dragging_ = true;
    dragStartY_ = p.y;
    dragStartPosition_ = position_;
    invalidate();
}

void ScrollBar::mouseMove(Point p)
{
    if (!dragging_)
        return;
    // Inverse of thumbRect: with travel 150 and range 300, dragging 10 pixels scrolls by 20.
    // Measuring from the start of the drag keeps rounding errors from adding up.
    int travel = rect().height() - thumbRect().height();
    if (travel > 0)
        moveTo(dragStartPosition_ + (p.y - dragStartY_) * range_ / travel);
}

void ScrollBar::mouseUp(Point)
{
    dragging_ = false;
    invalidate();
}

}  // namespace movira::toolkit
