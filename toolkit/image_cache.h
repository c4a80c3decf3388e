#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

namespace movira::toolkit {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const;
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A decoded picture of the package. width and height are logical pixels; factor is 2 when the
// "@200" copy was loaded (its pixels are twice as many in each direction).
struct LoadedImage {
    SurfacePtr surface;
    int width = 0;
    int height = 0;
    int factor = 1;
};

// Pictures of the skin package, decoded once. Window thread only.
class ImageCache {
public:
    static ImageCache& instance();

    // At scale 2 the "@200" copy is preferred ("a/b.png" -> "a/b@200.png"). Null when the
    // package has neither or the data is not a PNG.
    const LoadedImage* get(std::string_view path, int scale);

private:
    std::map<std::pair<std::string, int>, std::unique_ptr<LoadedImage>> images_;
};

std::string doubleResolutionName(std::string_view path);

}  // namespace movira::toolkit
