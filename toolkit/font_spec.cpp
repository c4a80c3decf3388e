/*
 * Turns a layout's font into a Pango description, with fallback families after the requested face.
 * Underlining is not carried over, since Pango treats it as a text attribute and not as part of a
 * font.
 */
#include "toolkit/font_spec.h"

#include <pango/pango.h>

namespace movira::toolkit {

namespace {

std::string familyList(const std::string& face)
{
    if (face == "Courier New")
        return face + ",Liberation Mono,monospace";
    return face + ",WenQuanYi Micro Hei,sans-serif";
}

}  // namespace

PangoFontDescription* createFontDescription(const FontSpec& font)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, familyList(font.face).c_str());
    // Pango counts 1024 units to the pixel, so size 12 becomes 12288.
    pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return description;
}

}  // namespace movira::toolkit
