#pragma once

#include "skin/art/canvas.h"

#include <span>
#include <string_view>

namespace movira {

// One picture of the skin package: its path inside the package, its size at scale 1, and the
// drawing that fills a canvas of that size at any scale.
struct SkinImage {
    std::string_view path;
    int width;
    int height;
    void (*draw)(Canvas& canvas);
};

std::span<const SkinImage> commonImages();
std::span<const SkinImage> previewImages();

}  // namespace movira
