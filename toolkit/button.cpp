/*
 * Follows the pointer to choose the button's picture and text colour, and turns a press and
 * release on the button into activate(). pressed_ holds from the press until the release, wherever
 * the pointer goes; pushed_ is the visible state and drops while the pointer is outside.
 */
#include "toolkit/button.h"

namespace movira::toolkit {

void Button::setAttribute(std::string_view name, std::string_view value)
{
    if (name == "normalimage")
        normal_ = ImageSpec::parse(value);
    else if (name == "hotimage")
        hot_image_ = ImageSpec::parse(value);
    else if (name == "pushedimage")
        pushed_image_ = ImageSpec::parse(value);
    else if (name == "disabledimage")
        disabled_ = ImageSpec::parse(value);
    else if (name == "hottextcolor")
        hotTextColor_ = parseColor(value);
    else if (name == "pushedtextcolor")
        pushedTextColor_ = parseColor(value);
    else
        Label::setAttribute(name, value);
}

const ImageSpec& Button::stateImage() const
{
    if (!isEnabled() && !disabled_.isEmpty())
        return disabled_;
    if (pushed_ && !pushed_image_.isEmpty())
        return pushed_image_;
    // Also serves a pushed button without a pushed picture. A disabled button without its own
    // picture goes through these same choices.
    if ((hot_ || pushed_) && !hot_image_.isEmpty())
        return hot_image_;
    return normal_;
}

Color Button::currentTextColor() const
{
    // A colour of 0 counts as not set and falls through to the next choice.
    if (isEnabled() && pushed_ && pushedTextColor_)
        return pushedTextColor_;
    if (isEnabled() && hot_ && hotTextColor_)
        return hotTextColor_;
    return Label::currentTextColor();
}

void Button::paint(cairo_t* cr, const Rect& clip, int scale)
{
    if (!needsPaint(clip))
        return;
    paintBackground(cr, scale);
    drawImage(cr, stateImage(), rect(), scale);
    paintText(cr, currentTextColor());
}

void Button::mouseEnter()
{
    hot_ = true;
    // Coming back with the button still held shows it pushed again, because mouseLeave leaves
    // pressed_ alone.
    pushed_ = pressed_;
    invalidate();
}

void Button::mouseLeave()
{
    hot_ = false;
    pushed_ = false;
    invalidate();
}

void Button::mouseDown(Point)
{
    if (!isEnabled())
        return;
    pressed_ = true;
    pushed_ = true;
    invalidate();
}

void Button::mouseMove(Point p)
{
    bool inside = rect().contains(p);
    if (pressed_ && inside != pushed_) {
        pushed_ = inside;
        invalidate();
    }
}

void Button::mouseUp(Point p)
{
    // Worked out before pressed_ is cleared. The click comes last, so its handler finds the button
    // already released.
    bool completed = pressed_ && rect().contains(p) && isEnabled();
    pressed_ = false;
    pushed_ = false;
    invalidate();
    if (completed)
        activate();
}

void Button::activateByKey()
{
    if (isEnabled())
        activate();
}

void Button::activate()
{
    fireClick();
}

}  // namespace movira::toolkit
