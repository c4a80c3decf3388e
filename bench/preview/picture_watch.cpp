#include "bench/preview/picture_watch.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

namespace movira::bench {

namespace {

constexpr unsigned long EmptyAreaColour = 0xf1f1f9;
// Only a few rows are read back each time, to keep the watching cheap beside the player on a
// machine with few cores; the bench picture's texture covers every row.
constexpr int SampledRows = 5;
// A share of the samples that stray pixels of a border or a text never reach.
constexpr double VisibleShare = 0.05;
// The bench file's noisy texture gives hundreds of colours in a few rows; whatever the area shows
// before the first picture (its own colour, a cleared or stale flat area, text) gives far fewer.
constexpr int PictureColours = 100;
// Stands for a pixel another window covers (real pixels have 24 bits).
constexpr unsigned long CoveredSample = ~0ul;

// The children of a window, bottom to top; empty when the window is gone.
std::vector<Window> childrenOf(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return {};
    std::vector<Window> result(children, children + count);
    if (children)
        XFree(children);
    return result;
}

std::optional<ScreenRect> shownRect(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child))
        return std::nullopt;
    return ScreenRect{x, y, attributes.width, attributes.height};
}

// X errors (a window that went away between two requests) are expected while the player starts
// and ends; the default handler would end the bench.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

bool isBlank(unsigned long pixel)
{
    const unsigned long rgb = pixel & 0xffffff;
    const unsigned red = (rgb >> 16) & 0xff, green = (rgb >> 8) & 0xff, blue = rgb & 0xff;
    return rgb == EmptyAreaColour || (red < 16 && green < 16 && blue < 16);
}

std::optional<ScreenRect> videoRect(Display* display, Window player)
{
    std::optional<ScreenRect> largest;
    for (Window child : childrenOf(display, player)) {
        std::optional<ScreenRect> rect = shownRect(display, child);
        if (rect && (!largest || rect->width * rect->height > largest->width * largest->height))
            largest = rect;
    }
    return largest;
}

// The shown top-level windows stacked above the player's (the host's raised, the end overlay):
// what they cover of the video window is not visible, whatever the player drew there.
std::vector<ScreenRect> coveringRects(Display* display, Window player)
{
    std::vector<ScreenRect> covering;
    bool abovePlayer = false;
    for (Window window : childrenOf(display, DefaultRootWindow(display))) {
        if (abovePlayer) {
            if (std::optional<ScreenRect> rect = shownRect(display, window))
                covering.push_back(*rect);
        }
        abovePlayer = abovePlayer || window == player;
    }
    return covering;
}

}  // namespace

PictureWatch::PictureWatch(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str()))
{
    XSetErrorHandler(ignoreError);
}

PictureWatch::~PictureWatch()
{
    if (display_)
        XCloseDisplay(display_);
}

std::vector<unsigned long> PictureWatch::readSamples(Window player, const ScreenRect& rect)
{
    const std::vector<ScreenRect> covering = coveringRects(display_, player);
    const Window root = DefaultRootWindow(display_);
    std::vector<unsigned long> samples;
    for (int row = 1; row <= SampledRows; ++row) {
        const int y = rect.y + rect.height * row / (SampledRows + 1);
        XImage* image = XGetImage(display_, root, rect.x, y, unsigned(rect.width), 1, AllPlanes, ZPixmap);
        if (!image)
            return {};
        for (int x = 0; x < rect.width; ++x) {
            const int screenX = rect.x + x;
            const bool covered = std::any_of(covering.begin(), covering.end(),
                                             [&](const ScreenRect& cover) { return cover.contains(screenX, y); });
            samples.push_back(covered ? CoveredSample : XGetPixel(image, x, 0) & 0xffffff);
        }
        XDestroyImage(image);
    }
    return samples;
}

bool PictureWatch::pictureVisible(Window player)
{
    // The screen, not the window, is read: what counts is what is visible.
    std::optional<ScreenRect> rect = videoRect(display_, player);
    if (!rect || rect->width <= 0 || rect->height <= 0)
        return false;
    std::vector<unsigned long> samples = readSamples(player, *rect);
    if (samples.empty())
        return false;
    int counted = 0, coloured = 0;
    std::unordered_set<unsigned long> colours;
    for (unsigned long sample : samples) {
        if (sample == CoveredSample)
            continue;
        ++counted;
        if (!isBlank(sample)) {
            ++coloured;
            colours.insert(sample);
        }
    }
    return counted > 0 && coloured >= VisibleShare * counted && int(colours.size()) >= PictureColours;
}

}  // namespace movira::bench
