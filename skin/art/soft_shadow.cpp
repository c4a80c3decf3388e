#include "skin/art/soft_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace movira {
namespace {

// Distance from a point outside a round-cornered rectangle to its edge (0 inside it).
double distanceToShape(double x, double y, double left, double top, double right, double bottom, double radius)
{
    const double dx = std::max({left + radius - x, 0.0, x - (right - radius)});
    const double dy = std::max({top + radius - y, 0.0, y - (bottom - radius)});
    return std::max(std::hypot(dx, dy) - radius, 0.0);
}

}  // namespace

// The shade is a function of the distance to the casting shape rather than a blur of it: a blurred
// corner keeps fading for several softness lengths along the edges, past the corner cells, which
// would leave a visible step where the stretched middle cells begin.
void drawNineSliceShadow(Canvas& canvas, const ShadowShape& shape)
{
    const int scale = canvas.scale();
    const double side = canvas.width();
    const double windowNear = shape.spread;
    const double windowFar = side - shape.spread;

    cairo_surface_t* surface = canvas.surface();
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const double red = ((shape.colour.argb >> 16) & 0xFF) / 255.0;
    const double green = ((shape.colour.argb >> 8) & 0xFF) / 255.0;
    const double blue = (shape.colour.argb & 0xFF) / 255.0;
    const int pixels = canvas.width() * scale;
    for (int row = 0; row < pixels; ++row) {
        for (int column = 0; column < pixels; ++column) {
            const double x = (column + 0.5) / scale;
            const double y = (row + 0.5) / scale;
            const bool underWindow = x > windowNear && x < windowFar && y > windowNear && y < windowFar;
            const double distance = distanceToShape(x, y, windowNear, windowNear + shape.offsetY, windowFar,
                                                    windowFar + shape.offsetY, shape.radius);
            const double alpha = underWindow ? 0.0
                                             : shape.opacity * std::erfc(distance / (shape.softness * std::sqrt(2.0)));
            const auto premultiplied = [&](double channel) {
                return static_cast<std::uint32_t>(std::lround(channel * alpha * 255.0));
            };
            const std::uint32_t pixel = premultiplied(1.0) << 24 | premultiplied(red) << 16 |
                                        premultiplied(green) << 8 | premultiplied(blue);
            *reinterpret_cast<std::uint32_t*>(data + row * stride + 4 * column) = pixel;
        }
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace movira
