/*
 * Measures and paints a text control. setAttribute fills the fields, textStyle gathers them, and
 * both estimateSize and paintText build a TextLayout from that one style, so measured and drawn
 * text agree. The layout is built anew on each call, so nothing cached has to be refreshed when a
 * field changes.
 */
#include "toolkit/label.h"

#include <cairo.h>

namespace movira::toolkit {

namespace {

// An unknown word falls back to Start, the same value the field begins with.
Align parseHorizontal(std::string_view value)
{
    return value == "center" ? Align::Center : value == "right" ? Align::End : Align::Start;
}

// The fallback here is Center, again the field's initial value, so "center" needs no case of its
// own.
Align parseVertical(std::string_view value)
{
    return value == "top" ? Align::Start : value == "bottom" ? Align::End : Align::Center;
}

}  // namespace

void Label::setTextColor(Color color)
{
    textColor_ = color;
    invalidate();
}

void Label::setText(std::string text)
{
    // Must be worked out before the base call, which consumes the new text and replaces the old
    // one. The relayout waits until the new text is stored, because estimateSize measures text().
    bool resized = (autoWidth_ || autoHeight_) && text != this->text();
    Control::setText(std::move(text));
    if (resized)
        relayout();
}

void Label::setAttribute(std::string_view name, std::string_view value)
{
    if (name == "textcolor")
        textColor_ = parseColor(value);
    else if (name == "disabledtextcolor")
        disabledTextColor_ = parseColor(value);
    else if (name == "font")
        fontId_ = parseInt(value, -1);
    else if (name == "align")
        align_ = parseHorizontal(value);
    else if (name == "valign")
        valign_ = parseVertical(value);
    else if (name == "wordwrap")
        wrap_ = parseBool(value) ? Wrap::Words : Wrap::SingleLine;
    else if (name == "showhtml")
        format_ = parseBool(value) ? TextFormat::Markup : TextFormat::Plain;
    else if (name == "endellipsis")
        ellipsis_ = parseBool(value);
    else if (name == "autowidth")
        autoWidth_ = parseBool(value);
    else if (name == "autoheight")
        autoHeight_ = parseBool(value);
    else if (name == "textpadding")
        textPadding_ = parseEdges(value);
    else
        Control::setAttribute(name, value);
}

TextStyle Label::textStyle() const
{
    return {font(fontId_), format_, wrap_, ellipsis_, align_};
}

// A width or height of 0 from Control counts as not fixed, so the auto flags fill in just those.
// Width goes first because the height depends on it.
Size Label::estimateSize(Size available) const
{
    Size size = Control::estimateSize(available);
    if (autoWidth_ && size.width == 0) {
        TextLayout layout(text(), textStyle(), -1);
        size.width = layout.size().width + textPadding_.left + textPadding_.right;
    }
    if (autoHeight_ && size.height == 0) {
        // With no width of its own, available width 200 and side paddings of 10, the text is
        // measured at 180. The lower bound of 1 covers paddings wider than the space.
        int width = (size.width > 0 ? size.width : available.width) - textPadding_.left - textPadding_.right;
        TextLayout layout(text(), textStyle(), std::max(1, width));
        size.height = layout.size().height + textPadding_.top + textPadding_.bottom;
    }
    return size;
}

Color Label::currentTextColor() const
{
    return isEnabled() ? textColor_ : disabledTextColor_;
}

void Label::paint(cairo_t* cr, const Rect& clip, int scale)
{
    if (!needsPaint(clip))
        return;
    paintBackground(cr, scale);
    paintText(cr, currentTextColor());
}

void Label::paintText(cairo_t* cr, Color color) const
{
    if (text().empty())
        return;
    Rect area = textPadding_.shrink(rect());
    TextLayout layout(text(), textStyle(), std::max(1, area.width()));
    Size size = layout.size();
    // Wrapped text starts at the left edge because align_ already reaches the layout through
    // textStyle; a single line is shifted here by its measured width.
    int x = wrap_ == Wrap::Words ? area.left : alignedStart(area.left, area.width(), size.width, align_);
    int y = alignedStart(area.top, area.height(), size.height, valign_);
    cairo_save(cr);
    // Keeps text larger than the area from running into the padding or past the control.
    cairo_rectangle(cr, area.left, area.top, area.width(), area.height());
    cairo_clip(cr);
    layout.draw(cr, x, y, color);
    cairo_restore(cr);
}

}  // namespace movira::toolkit
