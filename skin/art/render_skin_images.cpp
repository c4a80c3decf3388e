// render_skin_images <output-folder>: draws every picture of the skin package into
// <output-folder>/common and <output-folder>/preview, each at scale 1 and as "name@200.png" at
// scale 2. The same build always writes the same bytes.
#include "skin/art/canvas.h"
#include "skin/art/skin_images.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// "preview/dot.png" at scale 2 becomes "preview/dot@200.png".
fs::path scaledPath(const fs::path& folder, std::string_view imagePath, int scale)
{
    fs::path path = folder / fs::path(imagePath);
    // Only scale 2 gets a suffix; a further scale would need its own, or it would overwrite the
    // scale 1 file.
    if (scale == 2) {
        path.replace_filename(path.stem().string() + "@200" + path.extension().string());
    }
    return path;
}

bool renderImage(const movira::SkinImage& image, const fs::path& folder, int scale)
{
    const fs::path file = scaledPath(folder, image.path, scale);
    std::error_code error;
    // Runs for every image, since a folder that already exists is not an error here.
    fs::create_directories(file.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "render_skin_images: cannot create %s: %s\n", file.parent_path().c_str(),
                     error.message().c_str());
        return false;
    }
    // A fresh canvas for each scale: a 64 by 64 image has 128 by 128 pixels at scale 2, while its
    // drawing code stays the same.
    movira::Canvas canvas(image.width, image.height, scale);
    image.draw(canvas);
    if (!canvas.writePng(file)) {
        std::fprintf(stderr, "render_skin_images: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // An empty folder name is refused, because joining it with the image paths would write into
    // the current folder.
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: render_skin_images <output-folder>\n");
        return 2;
    }
    const fs::path folder(argv[1]);
    for (const auto images : {movira::commonImages(), movira::previewImages()}) {
        for (const movira::SkinImage& image : images) {
            for (const int scale : {1, 2}) {
                // The first failure ends the run with exit code 1, apart from 2 for wrong usage;
                // images written before it stay on disk.
                if (!renderImage(image, folder, scale)) {
                    return 1;
                }
            }
        }
    }
    return 0;
}
