#pragma once

#include "toolkit/attribute_values.h"
#include "toolkit/font_spec.h"
#include "toolkit/geometry.h"

#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace movira::toolkit {

enum class TextFormat { Plain, Markup };
enum class Wrap { SingleLine, Words };

struct TextStyle {
    FontSpec font;
    TextFormat format = TextFormat::Plain;
    Wrap wrap = Wrap::SingleLine;
    bool ellipsis = false;
    // Line alignment of wrapped text.
    Align align = Align::Start;
};

// A pango layout of one text, for measuring and drawing. Widths are logical pixels.
class TextLayout {
public:
    // width < 0: unbounded; otherwise the width that wrapping or the ellipsis keeps to.
    TextLayout(std::string_view text, const TextStyle& style, int width);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    Size size() const;
    // Draws with the top-left corner at (x, y) in `color` (markup colours override it).
    void draw(cairo_t* cr, int x, int y, Color color) const;

private:
    PangoLayout* layout_ = nullptr;
};

}  // namespace movira::toolkit
