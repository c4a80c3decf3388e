/*
 * Allocates the scaled pixel buffer, ties a cairo context to it and saves the result as PNG.
 */
#include "skin/art/canvas.h"

namespace movira {

Canvas::Canvas(int width, int height, int scale)
    : width_(width),
      height_(height),
      scale_(scale),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale)),
      context_(cairo_create(surface_.get()))
{
    // Without this, drawings in logical units would fill only the top-left quarter of a scale 2
    // surface.
    cairo_scale(context_.get(), scale, scale);
}

bool Canvas::writePng(const std::filesystem::path& file) const
{
    cairo_surface_flush(surface_.get());
    return cairo_status(context_.get()) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_write_to_png(surface_.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace movira
