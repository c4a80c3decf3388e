/*
 * Loads PNG pictures from the skin package into cairo surfaces and keeps them by path and
 * resolution. A request at scale 2 tries the "@200" picture first and falls back to the plain one,
 * whose factor of 1 tells the two apart. The cache owns the pictures, and callers only borrow the
 * pointers.
 */
#include "toolkit/image_cache.h"

#include "toolkit/skin_package.h"

#include <cairo.h>
#include <cstring>

namespace movira::toolkit {

namespace {

struct PngReader {
    const std::string* data;
    std::size_t pos = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    // The position never passes the size, so the subtraction cannot wrap. A request for more than
    // is left fails whole.
    if (reader->data->size() - reader->pos < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data->data() + reader->pos, length);
    reader->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

SurfacePtr decodePng(const std::string& data)
{
    PngReader reader{&data};
    SurfacePtr surface(cairo_image_surface_create_from_png_stream(readChunk, &reader));
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return surface;
}

std::unique_ptr<LoadedImage> load(std::string_view path, int factor)
{
    auto data = SkinPackage::instance().read(factor == 2 ? doubleResolutionName(path) : std::string(path));
    if (!data)
        return nullptr;
    SurfacePtr surface = decodePng(*data);
    if (!surface)
        return nullptr;
    auto image = std::make_unique<LoadedImage>();
    // Stored in unscaled units: a double-resolution picture 48 pixels wide counts as 24.
    image->width = cairo_image_surface_get_width(surface.get()) / factor;
    image->height = cairo_image_surface_get_height(surface.get()) / factor;
    image->factor = factor;
    image->surface = std::move(surface);
    return image;
}

}  // namespace

void SurfaceDeleter::operator()(cairo_surface_t* surface) const
{
    cairo_surface_destroy(surface);
}

std::string doubleResolutionName(std::string_view path)
{
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string(path) + "@200";
    return std::string(path.substr(0, dot)) + "@200" + std::string(path.substr(dot));
}

ImageCache& ImageCache::instance()
{
    static ImageCache cache;
    return cache;
}

const LoadedImage* ImageCache::get(std::string_view path, int scale)
{
    auto key = std::make_pair(std::string(path), scale >= 2 ? 2 : 1);
    auto it = images_.find(key);
    if (it != images_.end())
        return it->second.get();
    std::unique_ptr<LoadedImage> image;
    if (key.second == 2)
        image = load(path, 2);
    if (!image)
        image = load(path, 1);
    // A failed load is stored as null too, so a missing picture is not looked for again.
    return images_.emplace(std::move(key), std::move(image)).first->second.get();
}

}  // namespace movira::toolkit
