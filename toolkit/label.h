#pragma once

#include "toolkit/control.h"
#include "toolkit/text_layout.h"

namespace movira::toolkit {

// Text in a font and colour, aligned in its rectangle, optionally word-wrapped or in the small
// markup (showhtml). With autowidth/autoheight the label sizes itself to its text.
class Label : public Control {
public:
    std::string_view kind() const override { return "Label"; }

    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    int fontId() const { return fontId_; }
    bool wordWrap() const { return wrap_ == Wrap::Words; }
    bool showsMarkup() const { return format_ == TextFormat::Markup; }

    // A label that sizes itself to its text asks for a new layout.
    void setText(std::string text) override;
    void setAttribute(std::string_view name, std::string_view value) override;
    Size estimateSize(Size available) const override;
    bool isCaptionPassThrough() const override { return true; }
    void paint(cairo_t* cr, const Rect& clip, int scale) override;

protected:
    // The colour of the text in the control's current state.
    virtual Color currentTextColor() const;
    void paintText(cairo_t* cr, Color color) const;
    TextStyle textStyle() const;

private:
    Color textColor_ = 0xFF000000;
    Color disabledTextColor_ = 0xFFA7A6AA;
    int fontId_ = -1;
    Align align_ = Align::Start;
    Align valign_ = Align::Center;
    Wrap wrap_ = Wrap::SingleLine;
    TextFormat format_ = TextFormat::Plain;
    bool ellipsis_ = false;
    bool autoWidth_ = false;
    bool autoHeight_ = false;
    Edges textPadding_;
};

}  // namespace movira::toolkit
