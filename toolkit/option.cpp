/*
 * Adds a lasting selected state to Button, with group exclusion and its own images and colours. A
 * press enters through activate and code through setSelected, where the group is updated before
 * the callback runs. Painting falls back to Button wherever no selected look applies.
 */
#include "toolkit/option.h"

#include "toolkit/container.h"

namespace movira::toolkit {

namespace {

// An option without a parent is its own root, so its group search finds no others.
Control& rootOf(Control* control)
{
    while (control->parent())
        control = control->parent();
    return *control;
}

}  // namespace

void Option::setAttribute(std::string_view name, std::string_view value)
{
    if (name == "group")
        group_ = std::string(value);
    else if (name == "selected")
        selected_ = parseBool(value);
    else if (name == "selectedimage")
        selectedImage_ = ImageSpec::parse(value);
    else if (name == "selectedhotimage")
        selectedHotImage_ = ImageSpec::parse(value);
    else if (name == "selectedtextcolor")
        selectedTextColor_ = parseColor(value);
    else if (name == "selectedbkcolor")
        selectedBkColor_ = parseColor(value);
    else
        Button::setAttribute(name, value);
}

void Option::setSelected(bool selected, AllowCallback allowCallback)
{
    if (selected == selected_)
        return;
    // Set before the group is visited. The others are switched off with selected false, so they do
    // not start a group search of their own.
    selected_ = selected;
    if (selected_ && !group_.empty())
        deselectGroupMembers();
    invalidate();
    if (allowCallback == AllowCallback::Yes && onSelected)
        onSelected(selected_);
}

void Option::deselectGroupMembers()
{
    forEachControl(rootOf(this), [this](Control& control) {
        auto* other = dynamic_cast<Option*>(&control);
        if (other && other != this && other->group_ == group_)
            other->setSelected(false);
    });
}

void Option::activate()
{
    Button::activate();
    if (group_.empty())
        setSelected(!selected_, AllowCallback::Yes);
    else if (!selected_)
        setSelected(true, AllowCallback::Yes);
}

const ImageSpec& Option::stateImage() const
{
    if (selected_ && isHot() && !selectedHotImage_.isEmpty())
        return selectedHotImage_;
    if (selected_ && !selectedImage_.isEmpty())
        return selectedImage_;
    return Button::stateImage();
}

Color Option::currentTextColor() const
{
    // Colour 0 means not set; a disabled option keeps the button's colour.
    if (selected_ && selectedTextColor_ && isEnabled())
        return selectedTextColor_;
    return Button::currentTextColor();
}

void Option::paintBackground(cairo_t* cr, int scale)
{
    Button::paintBackground(cr, scale);
    if (selected_)
        fillRect(cr, rect(), selectedBkColor_);
}

}  // namespace movira::toolkit
