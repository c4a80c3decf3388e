#pragma once

#include <cairo.h>

#include <filesystem>
#include <memory>

namespace movira {

// A transparent ARGB image of a logical size drawn at a whole-number scale: drawings use logical
// coordinates, so the same vector art gives both the normal and the double-resolution copy.
class Canvas {
public:
    Canvas(int width, int height, int scale);

    cairo_t* context() const { return context_.get(); }
    cairo_surface_t* surface() const { return surface_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    int scale() const { return scale_; }

    // Writes the image as PNG; false when cairo or the file system refuses.
    bool writePng(const std::filesystem::path& file) const;

private:
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    struct ContextDeleter {
        void operator()(cairo_t* context) const { cairo_destroy(context); }
    };

    int width_;
    int height_;
    int scale_;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
    std::unique_ptr<cairo_t, ContextDeleter> context_;
};

}  // namespace movira
