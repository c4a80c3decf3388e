#pragma once

#include "toolkit/geometry.h"

#include <optional>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;

namespace movira::toolkit {

// An image reference as layouts write it: a bare package path, or
// "file='common/x.png' source='l,t,r,b' corner='l,t,r,b' dest='l,t,r,b'".
// source picks a part of the picture; corner keeps those borders unscaled (nine-slice);
// dest places the picture inside the control instead of stretching it over the whole control.
struct ImageSpec {
    std::string file;
    std::optional<Rect> source;
    Edges corner;
    std::optional<Rect> dest;

    static ImageSpec parse(std::string_view text);
    bool isEmpty() const { return file.empty(); }
};

// Draws the image over area (logical pixels; the context carries the window's scale). An image
// the package lacks draws nothing.
void drawImage(cairo_t* cr, const ImageSpec& image, const Rect& area, int scale);

}  // namespace movira::toolkit
