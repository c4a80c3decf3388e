/*
 * Reads the root window into an XImage, converts it pixel by pixel into a cairo surface and writes
 * that as a PNG file. The masks of the image tell where each colour sits in a pixel, so the
 * conversion does not assume one pixel layout. Both objects are held by unique_ptr, which frees
 * them on every return.
 */
#include "tools/preview_host/screenshot.h"

#include "platform/x11_connection.h"

#include <X11/Xutil.h>
#include <cairo.h>

#include <bit>
#include <cstdint>
#include <memory>

namespace movira::host {

namespace {

struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// One colour channel of a pixel, scaled to 8 bits whatever the visual's mask.
std::uint32_t channel(unsigned long pixel, unsigned long mask)
{
    // An empty mask has no lowest bit to shift to and would make the division below one by zero.
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    std::uint32_t value = std::uint32_t((pixel & mask) >> shift);
    // Wide channels lose their low bits, narrow ones are stretched to the full range. Mask 0xF800
    // gives shift 11 and 5 bits, so 31 becomes 255 and 16 becomes 131; a 10-bit 1023 becomes 255.
    return bits >= 8 ? value >> (bits - 8) : value * 255 / ((1u << bits) - 1);
}

void copyPixels(XImage* image, cairo_surface_t* surface)
{
    // Cairo requires a flush before its pixels are accessed directly and a dirty mark after they
    // were changed.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image->height; ++y) {
        // Rows are found by the stride in bytes, which may be larger than the width times four.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image->width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            // RGB24 keeps each pixel in a native 32-bit word with red in bits 16 to 23, so writing
            // whole words suits either byte order.
            row[x] = channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                     channel(pixel, image->blue_mask);
        }
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace

bool saveScreenshot(const std::string& path, std::string& error)
{
    Display* connection = platform::display();
    if (!connection) {
        error = "no X server";
        return false;
    }
    Screen* screen = DefaultScreenOfDisplay(connection);
    std::unique_ptr<XImage, ImageDeleter> image(XGetImage(connection, platform::rootWindow(), 0, 0,
                                                          unsigned(WidthOfScreen(screen)),
                                                          unsigned(HeightOfScreen(screen)), AllPlanes, ZPixmap));
    if (!image) {
        error = "the screen could not be read";
        return false;
    }
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, image->width, image->height));
    copyPixels(image.get(), surface.get());
    cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        error = path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace movira::host
