/*
 * Parses a layout's image text and draws the picture with cairo. drawImage fetches the picture
 * from ImageCache on each call and settles both rectangles in logical pixels. drawNineSlice cuts
 * them into nine pairs, and drawPart converts the source side to surface pixels through factor.
 */
#include "toolkit/image_spec.h"

#include "toolkit/attribute_values.h"
#include "toolkit/image_cache.h"

#include <cairo.h>

namespace movira::toolkit {

namespace {

void drawPart(cairo_t* cr, cairo_surface_t* surface, int factor, const Rect& src, const Rect& dst)
{
    // An empty source would make the scale below divide by zero. Corners of width 0 end here too,
    // leaving the middle to draw.
    if (isEmpty(src) || isEmpty(dst))
        return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.left, dst.top, dst.width(), dst.height());
    cairo_clip(cr);
    cairo_translate(cr, dst.left, dst.top);
    cairo_scale(cr, double(dst.width()) / (src.width() * factor), double(dst.height()) / (src.height() * factor));
    cairo_set_source_surface(cr, surface, -src.left * factor, -src.top * factor);
    // Extend belongs to the pattern, so it follows the source. Without it, scaled edges would
    // blend with transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Splits src and dst into the nine parts that the corners make and draws each.
void drawNineSlice(cairo_t* cr, cairo_surface_t* surface, int factor, const Rect& src, const Rect& dst, const Edges& c)
{
    // Source 0 to 30, destination 100 to 200 and side corners of 10 give 0, 10, 20, 30 and 100,
    // 110, 190, 200: the middle stretches from 10 to 80.
    const int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
    const int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
    const int dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
    const int dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            drawPart(cr, surface, factor, {sx[col], sy[row], sx[col + 1], sy[row + 1]},
                     {dx[col], dy[row], dx[col + 1], dy[row + 1]});
    }
}

}  // namespace

ImageSpec ImageSpec::parse(std::string_view text)
{
    ImageSpec spec;
    // A bare path therefore cannot contain an equals sign.
    if (text.find('=') == std::string_view::npos) {
        spec.file = std::string(text);
        return spec;
    }
    for (auto& [name, value] : parseAttributeList(text)) {
        if (name == "file")
            spec.file = value;
        else if (name == "source")
            spec.source = parseRect(value);
        else if (name == "corner")
            spec.corner = parseEdges(value);
        else if (name == "dest")
            spec.dest = parseRect(value);
    }
    return spec;
}

void drawImage(cairo_t* cr, const ImageSpec& image, const Rect& area, int scale)
{
    if (image.isEmpty())
        return;
    const LoadedImage* loaded = ImageCache::instance().get(image.file, scale);
    if (!loaded)
        return;
    Rect src = image.source.value_or(Rect{0, 0, loaded->width, loaded->height});
    src = intersect(src, {0, 0, loaded->width, loaded->height});
    // dest counts from the control's corner: left 5 in an area starting at 100 lands at 105.
    Rect dst = image.dest ? offset(*image.dest, area.left, area.top) : area;
    drawNineSlice(cr, loaded->surface.get(), loaded->factor, src, dst, image.corner);
}

}  // namespace movira::toolkit
