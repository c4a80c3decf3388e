#include "skin/art/soft_shadow.h"

#include "skin/art/shapes.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace movira {
namespace {

// A square coverage map (0..1 per pixel).
struct AlphaMap {
    int size;
    std::vector<float> values;

    float& at(int x, int y) { return values[static_cast<std::size_t>(y) * size + x]; }
    float at(int x, int y) const { return values[static_cast<std::size_t>(y) * size + x]; }
};

// Coverage of the window shape, offset as the light falls, on a square big enough that the
// middle of every edge is far from the corners' influence.
AlphaMap windowCoverage(const ShadowShape& shape, int scale, int side) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_A8, side, side), &cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), &cairo_destroy);
    cairo_t* cr = context.get();
    cairo_scale(cr, scale, scale);
    const double logicalSide = static_cast<double>(side) / scale;
    const double windowSide = logicalSide - 2.0 * shape.spread;
    roundedRect(cr, {double(shape.spread), shape.spread + shape.offsetY, windowSide, windowSide}, shape.radius);
    cairo_fill(cr);
    cairo_surface_flush(surface.get());

    AlphaMap map{side, std::vector<float>(static_cast<std::size_t>(side) * side)};
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            map.at(x, y) = data[y * stride + x] / 255.0f;
        }
    }
    return map;
}

std::vector<float> gaussianKernel(double sigma) {
    const int radius = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<float> kernel(2 * radius + 1);
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        const double weight = std::exp(-(i * i) / (2.0 * sigma * sigma));
        kernel[i + radius] = static_cast<float>(weight);
        sum += weight;
    }
    for (float& weight : kernel) {
        weight = static_cast<float>(weight / sum);
    }
    return kernel;
}

// One pass of a separable blur; outside the map counts as empty.
AlphaMap blurPass(const AlphaMap& source, const std::vector<float>& kernel, bool horizontal) {
    const int radius = static_cast<int>(kernel.size() / 2);
    AlphaMap result{source.size, std::vector<float>(source.values.size())};
    for (int y = 0; y < source.size; ++y) {
        for (int x = 0; x < source.size; ++x) {
            float sum = 0.0f;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = horizontal ? x + k : x;
                const int sy = horizontal ? y : y + k;
                if (sx >= 0 && sy >= 0 && sx < source.size && sy < source.size) {
                    sum += kernel[k + radius] * source.at(sx, sy);
                }
            }
            result.at(x, y) = sum;
        }
    }
    return result;
}

// Maps a pixel index of the small 9-slice image onto the big map: corner cells keep their
// distance from the near edge, the middle cell takes the middle of the big map.
int bigIndex(int index, int outSide, int corner, int bigSide) {
    if (index < corner) {
        return index;
    }
    if (index >= outSide - corner) {
        return bigSide - (outSide - index);
    }
    const int middle = outSide - 2 * corner;
    return (bigSide - middle) / 2 + (index - corner);
}

} // namespace

void drawNineSliceShadow(Canvas& canvas, const ShadowShape& shape) {
    const int scale = canvas.scale();
    const int outSide = canvas.width() * scale;
    const int corner = shape.corner * scale;
    const int spread = shape.spread * scale;
    const int bigSide = 2 * spread + 10 * corner;

    const std::vector<float> kernel = gaussianKernel(shape.blur * scale);
    const AlphaMap blurred =
        blurPass(blurPass(windowCoverage(shape, scale, bigSide), kernel, true), kernel, false);

    cairo_surface_t* surface = canvas.surface();
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const double red = ((shape.colour.argb >> 16) & 0xFF) / 255.0;
    const double green = ((shape.colour.argb >> 8) & 0xFF) / 255.0;
    const double blue = (shape.colour.argb & 0xFF) / 255.0;
    for (int y = 0; y < outSide; ++y) {
        for (int x = 0; x < outSide; ++x) {
            const bool underWindow = x >= spread && y >= spread && x < outSide - spread && y < outSide - spread;
            const double alpha = underWindow
                ? 0.0
                : blurred.at(bigIndex(x, outSide, corner, bigSide), bigIndex(y, outSide, corner, bigSide)) * shape.opacity;
            const auto premultiplied = [&](double channel) {
                return static_cast<std::uint32_t>(std::lround(channel * alpha * 255.0));
            };
            const std::uint32_t pixel = premultiplied(1.0) << 24 | premultiplied(red) << 16 |
                                        premultiplied(green) << 8 | premultiplied(blue);
            *reinterpret_cast<std::uint32_t*>(data + y * stride + 4 * x) = pixel;
        }
    }
    cairo_surface_mark_dirty(surface);
}

} // namespace movira
