/*
 * Gives controls their shared behaviour: state changes, click detection, and painting of a colour
 * with a picture over it. The run-time setters store a value and then ask the host for a repaint
 * or a new layout, while setAttribute here only stores, so applying a list of attributes triggers
 * neither. A mouse click needs mouseDown to record the press and then mouseUp over the same
 * rectangle. Requests to the host do nothing while no host is set.
 */
#include "toolkit/control.h"

#include "toolkit/container.h"

#include <cairo.h>

namespace movira::toolkit {

void setSourceColor(cairo_t* cr, Color color)
{
    // The colour is laid out as 0xAARRGGBB and cairo takes channels from 0 to 1, so 0xFF2D8CF0
    // gives red 45/255, green 140/255, blue 240/255 and alpha 1.
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          ((color >> 24) & 0xFF) / 255.0);
}

void Control::mouseUp(Point p)
{
    // Decided before the flag is cleared. The flag is cleared even when the release lands outside,
    // so a later release cannot complete an old press, and the callback runs with the press
    // already over.
    const bool completed = pressed_ && rect_.contains(p) && enabled_;
    pressed_ = false;
    if (completed)
        fireClick();
}

void Control::activateByKey()
{
    if (clickable_ && enabled_)
        fireClick();
}

void fillRect(cairo_t* cr, const Rect& rect, Color color)
{
    // Alpha is the top byte, so the default background of 0 draws nothing.
    if ((color >> 24) == 0 || isEmpty(rect))
        return;
    setSourceColor(cr, color);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_fill(cr);
}

void Control::setText(std::string text)
{
    if (text == text_)
        return;
    text_ = std::move(text);
    invalidate();
}

void Control::setVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    relayout();
}

bool Control::isShown() const
{
    // The control itself is the first one tested, so one hidden link anywhere up to the root is
    // enough for false.
    for (const Control* c = this; c; c = c->parent()) {
        if (!c->isVisible())
            return false;
    }
    return true;
}

void Control::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    invalidate();
}

void Control::setBkColor(Color color)
{
    bkColor_ = color;
    invalidate();
}

void Control::setBkImage(std::string_view image)
{
    bkImage_ = ImageSpec::parse(image);
    invalidate();
}

Size Control::estimateSize(Size) const
{
    return {fixedWidth_, fixedHeight_};
}

void Control::setAttribute(std::string_view name, std::string_view value)
{
    // Names not listed here are ignored.
    if (name == "name")
        name_ = std::string(value);
    else if (name == "text")
        text_ = std::string(value);
    else if (name == "tooltip")
        tooltip_ = std::string(value);
    else if (name == "width")
        fixedWidth_ = parseInt(value);
    else if (name == "height")
        fixedHeight_ = parseInt(value);
    else if (name == "padding")
        padding_ = parseEdges(value);
    else if (name == "bkcolor")
        bkColor_ = parseColor(value);
    else if (name == "bkimage")
        bkImage_ = ImageSpec::parse(value);
    else if (name == "visible")
        visible_ = parseBool(value);
    else if (name == "enabled")
        enabled_ = parseBool(value);
}

void Control::applyAttributeList(std::string_view list)
{
    for (auto& [name, value] : parseAttributeList(list))
        setAttribute(name, value);
}

Control* Control::findControl(std::string_view name)
{
    return name == name_ ? this : nullptr;
}

Control* Control::controlAt(Point p)
{
    // Only the control's own flag is tested, not those of its ancestors; isShown covers these.
    return visible_ && rect_.contains(p) ? this : nullptr;
}

void Control::paint(cairo_t* cr, const Rect& clip, int scale)
{
    if (!needsPaint(clip))
        return;
    paintBackground(cr, scale);
}

void Control::paintBackground(cairo_t* cr, int scale)
{
    fillRect(cr, rect_, bkColor_);
    if (imageAngle_ == 0) {
        drawImage(cr, bkImage_, rect_, scale);
        return;
    }
    cairo_save(cr);
    // Cairo applies the last transform first: the middle is moved to the origin, the rotation is
    // made there, and the middle is moved back. A rectangle from 10 to 30 across and 0 to 20 down
    // turns about (20, 10).
    const double middleX = (rect_.left + rect_.right) / 2.0;
    const double middleY = (rect_.top + rect_.bottom) / 2.0;
    cairo_translate(cr, middleX, middleY);
    cairo_rotate(cr, imageAngle_);
    cairo_translate(cr, -middleX, -middleY);
    drawImage(cr, bkImage_, rect_, scale);
    cairo_restore(cr);
}

void Control::setImageAngle(double radians)
{
    if (radians == imageAngle_)
        return;
    imageAngle_ = radians;
    invalidate();
}

void Control::fireClick() const
{
    // Calling an empty std::function throws, hence the test.
    if (onClick)
        onClick();
}

void Control::invalidate()
{
    if (host_)
        host_->invalidate();
}

void Control::relayout()
{
    if (host_)
        host_->relayout();
}

const FontSpec& Control::font(int id) const
{
    // Static because a reference is returned, which must outlive the call.
    static const FontSpec fallback;
    return host_ ? host_->font(id) : fallback;
}

}  // namespace movira::toolkit
