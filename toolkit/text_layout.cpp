/*
 * Builds a Pango layout from a text, a style and a width, then measures or draws that same layout,
 * so both agree on line breaks and ellipsis. The constructor does all the setup, and the object
 * owns its layout until destruction. All layouts share one context.
 */
#include "toolkit/text_layout.h"

#include "toolkit/control.h"
#include "toolkit/text_markup.h"

#include <pango/pangocairo.h>

namespace movira::toolkit {

namespace {

// Layouts are made on a context of the cairo font map, so measuring needs no surface; the
// options match what drawing uses (grey antialiasing, no hinting of metrics).
PangoContext* sharedContext()
{
    // Created on first use and kept for the life of the process.
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(c, options);
        cairo_font_options_destroy(options);
        return c;
    }();
    return context;
}

}  // namespace

TextLayout::TextLayout(std::string_view text, const TextStyle& style, int width)
    : layout_(pango_layout_new(sharedContext()))
{
    PangoFontDescription* description = createFontDescription(style.font);
    pango_layout_set_font_description(layout_, description);
    // The layout keeps its own copy of the description, so this one can be freed at once.
    pango_font_description_free(description);
    if (style.font.underline) {
        PangoAttrList* attributes = pango_attr_list_new();
        // The list takes over the attribute, and the layout takes its own reference to the list,
        // so only the local reference is released below.
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout_, attributes);
        pango_attr_list_unref(attributes);
    }
    // Converted markup is a terminated string, hence -1; a string_view need not be terminated, so
    // plain text passes its byte length.
    if (style.format == TextFormat::Markup)
        pango_layout_set_markup(layout_, markupToPango(text).c_str(), -1);
    else
        pango_layout_set_text(layout_, text.data(), int(text.size()));
    if (width < 0)
        return;
    // Pango widths are in units of 1/PANGO_SCALE, so 200 pixels become 204800. Wrapping falls back
    // to breaking inside a word that is wider than the line. Single-line text without ellipsis
    // gets no width and may run past it.
    if (style.wrap == Wrap::Words) {
        pango_layout_set_width(layout_, width * PANGO_SCALE);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout_, style.align == Align::Center ? PANGO_ALIGN_CENTER
                                            : style.align == Align::End  ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT);
    } else if (style.ellipsis) {
        pango_layout_set_width(layout_, width * PANGO_SCALE);
        pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
    }
}

TextLayout::~TextLayout()
{
    g_object_unref(layout_);
}

Size TextLayout::size() const
{
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout_, &width, &height);
    return {width, height};
}

void TextLayout::draw(cairo_t* cr, int x, int y, Color color) const
{
    // Saving and restoring keeps the text colour from leaking into the caller's later drawing.
    cairo_save(cr);
    setSourceColor(cr, color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout_);
    cairo_restore(cr);
}

}  // namespace movira::toolkit
