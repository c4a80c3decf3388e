/*
 * Checks which installed family pango picks for a face named in a layout, so the results depend on
 * the fonts and font configuration of the machine.
 */
#include "toolkit/font_spec.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>

namespace movira::toolkit {
namespace {

// The family of the font that pango picks for a layout's face.
std::string resolvedFamily(const FontSpec& spec)
{
    // The default map belongs to pango and is not released here, unlike the context, font and
    // descriptions.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* wanted = createFontDescription(spec);
    PangoFont* font = pango_context_load_font(context, wanted);
    std::string family;
    if (font) {
        PangoFontDescription* got = pango_font_describe(font);
        // The name belongs to the description, so it is copied before that is freed.
        family = pango_font_description_get_family(got);
        pango_font_description_free(got);
        g_object_unref(font);
    }
    pango_font_description_free(wanted);
    g_object_unref(context);
    return family;
}

TEST(FontSpec, LayoutFacesResolveToTheInstalledFonts)
{
    EXPECT_EQ(resolvedFamily({"微软雅黑", 12}), "WenQuanYi Micro Hei");
    EXPECT_EQ(resolvedFamily({"Courier New", 14}), "Liberation Mono");
}

}  // namespace
}  // namespace movira::toolkit
