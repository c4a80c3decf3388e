/*
 * Converts between a value range and the horizontal travel of a thumb, and turns presses, drags
 * and wheel steps into value changes. thumbRect and valueAt are inverse mappings, and paintMarks
 * uses the same scale. held_ is set by mouseDown and cleared by mouseUp; meanwhile the pointer
 * alone moves the value, and the callback waits for the release. The range setters keep min_ <=
 * value_ <= max_.
 */
#include "toolkit/slider.h"

#include <cmath>

namespace movira::toolkit {

void Slider::setAttribute(std::string_view name, std::string_view value)
{
    // The value is clamped to the limits known at that moment, so a layout has to give min and max
    // before value: with the default maximum, 150 would become 100.
    if (name == "min")
        setMinValue(parseInt(value));
    else if (name == "max")
        setMaxValue(parseInt(value));
    else if (name == "value")
        value_ = std::clamp(parseInt(value), min_, max_);
    else if (name == "step")
        step_ = std::max(1, parseInt(value, 1));
    else if (name == "thumbsize")
        thumbSize_ = parseSize(value);
    else if (name == "foreimage")
        fill_ = ImageSpec::parse(value);
    else if (name == "thumbimage")
        thumb_ = ImageSpec::parse(value);
    else if (name == "thumbhotimage")
        thumbHot_ = ImageSpec::parse(value);
    else if (name == "thumbpushedimage")
        thumbPushed_ = ImageSpec::parse(value);
    else
        Control::setAttribute(name, value);
}

void Slider::setValue(int value)
{
    if (held_)
        return;
    value_ = std::clamp(value, min_, max_);
    invalidate();
}

void Slider::setMinValue(int value)
{
    min_ = value;
    // A minimum above the maximum pulls the maximum up with it: 150 against 0..100 gives 150..150.
    // std::clamp relies on this order of the limits.
    max_ = std::max(max_, min_);
    value_ = std::clamp(value_, min_, max_);
    invalidate();
}

void Slider::setMaxValue(int value)
{
    max_ = value;
    min_ = std::min(min_, max_);
    value_ = std::clamp(value_, min_, max_);
    invalidate();
}

void Slider::setMarks(std::vector<SliderMark> marks, Color color)
{
    marks_ = std::move(marks);
    markColor_ = color;
    invalidate();
}

void Slider::fireValueChanged() const
{
    if (onValueChanged)
        onValueChanged(value_);
}

Rect Slider::thumbRect() const
{
    const Rect& r = rect();
    int travel = std::max(0, r.width() - thumbSize_.width);
    // With width 210 and thumb width 10 the travel is 200, so value 25 in 0..100 puts the thumb 50
    // pixels from the left. An empty range keeps it at the left edge and avoids a division by
    // zero.
    int x = r.left + (max_ > min_ ? int(std::lround(double(travel) * (value_ - min_) / (max_ - min_))) : 0);
    int y = r.top + (r.height() - thumbSize_.height) / 2;
    return {x, y, x + thumbSize_.width, y + thumbSize_.height};
}

int Slider::valueAt(int x) const
{
    int travel = rect().width() - thumbSize_.width;
    if (travel <= 0)
        return min_;
    // The pointer stands for the thumb's centre: 55 pixels from the left, less half a thumb of 5,
    // is 50 of 200, which gives value 25. Positions beyond either end are clamped to the limits.
    double fraction = double(x - rect().left - thumbSize_.width / 2) / travel;
    return std::clamp(min_ + int(std::lround(fraction * (max_ - min_))), min_, max_);
}

void Slider::moveThumbTo(int x)
{
    int value = valueAt(x);
    if (value != value_) {
        value_ = value;
        invalidate();
    }
}

std::string Slider::tooltipAt(Point p) const
{
    return describeValue_ ? describeValue_(valueAt(p.x)) : Control::tooltipAt(p);
}

void Slider::paint(cairo_t* cr, const Rect& clip, int scale)
{
    if (!needsPaint(clip))
        return;
    paintBackground(cr, scale);
    Rect thumb = thumbRect();
    Rect filled = rect();
    filled.right = (thumb.left + thumb.right) / 2;
    drawImage(cr, fill_, filled, scale);
    paintMarks(cr);
    // A state without its own picture falls back: pushed to hot if the pointer is over the slider,
    // then to the normal thumb.
    const ImageSpec& image = held_ && !thumbPushed_.isEmpty() ? thumbPushed_
                             : hot_ && !thumbHot_.isEmpty()   ? thumbHot_
                                                              : thumb_;
    drawImage(cr, image, thumb, scale);
}

// Marks span the thumb centre's travel, as the values do; each is at least a pixel wide.
void Slider::paintMarks(cairo_t* cr) const
{
    if (max_ <= min_)
        return;
    const Rect& r = rect();
    const double travel = std::max(0, r.width() - thumbSize_.width);
    const double origin = r.left + thumbSize_.width / 2.0;
    auto xOf = [&](double value) {
        return origin + travel * (std::clamp(value, double(min_), double(max_)) - min_) / (max_ - min_);
    };
    for (const SliderMark& mark : marks_) {
        // With origin 5 and travel 200, a mark from 25 to 50 in 0..100 covers 55 to 105. Rounding
        // outwards keeps partly covered pixels in the mark.
        int left = int(std::floor(xOf(mark.from)));
        int right = std::max(left + 1, int(std::ceil(xOf(mark.to))));
        fillRect(cr, {left, r.top, right, r.bottom}, markColor_);
    }
}

void Slider::mouseEnter()
{
    hot_ = true;
    invalidate();
}

void Slider::mouseLeave()
{
    hot_ = false;
    invalidate();
}

void Slider::mouseDown(Point p)
{
    if (!isEnabled())
        return;
    held_ = true;
    moveThumbTo(p.x);
}

void Slider::mouseMove(Point p)
{
    if (held_)
        moveThumbTo(p.x);
}

void Slider::mouseUp(Point p)
{
    if (!held_)
        return;
    moveThumbTo(p.x);
    // The hold ends before the callback runs, so a listener may call setValue and have it take
    // effect.
    held_ = false;
    invalidate();
    fireValueChanged();
}

bool Slider::wheel(int steps)
{
    // Returning true counts the wheel as handled even when a disabled or held slider ignores it.
    if (!isEnabled() || held_)
        return true;
    int direction = steps > 0 ? 1 : -1;
    // The callback runs once per step, also at a limit: three steps up from 99 with maximum 100
    // report 100 three times.
    for (int i = 0; i < std::abs(steps); ++i) {
        value_ = std::clamp(value_ + direction * step_, min_, max_);
        fireValueChanged();
    }
    invalidate();
    return true;
}

}  // namespace movira::toolkit
