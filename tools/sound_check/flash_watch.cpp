#include "tools/sound_check/flash_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>

#include "tools/sound_check/sink_recording.h"

namespace movira::test {

namespace {

// Readings this far apart at most; a reading itself takes a fraction of a millisecond.
constexpr std::chrono::microseconds ReadingInterval{500};

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

FlashWatch::FlashWatch(const std::string& displayName, unsigned long window, int row, int width)
    : display_(XOpenDisplay(displayName.c_str())), window_(window), row_(row), width_(width)
{
    if (display_)
        thread_ = std::thread([this] { run(); });
}

FlashWatch::~FlashWatch()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (display_)
        XCloseDisplay(display_);
}

std::vector<FlashWatch::Flash> FlashWatch::flashes() const
{
    std::lock_guard lock(mutex_);
    return flashes_;
}

// Bright when most of the row, as the screen shows it, is light grey or white. The screen is read,
// not the window: a window manager may have placed part of the window off the screen.
bool FlashWatch::bright()
{
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display_);
    int x = 0, y = 0;
    Window child = 0;
    XImage* image = nullptr;
    const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
    const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    if (XTranslateCoordinates(display_, window_, root, 0, row_, &x, &y, &child) && y >= 0 && y < screenHeight) {
        const int left = std::max(x, 0);
        const int right = std::min(x + width_, screenWidth);
        if (right > left)
            image = XGetImage(display_, root, left, y, static_cast<unsigned>(right - left), 1, AllPlanes, ZPixmap);
    }
    XSetErrorHandler(previous);
    if (!image)
        return false;
    const int width = image->width;
    int light = 0;
    for (int column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(image, column, 0);
        const int green = static_cast<int>((pixel >> 8) & 0xff);
        light += green > 160;
    }
    XDestroyImage(image);
    return light > width / 2;
}

void FlashWatch::run()
{
    double lastDark = -1.0;
    bool wasBright = false;
    while (!stopping_) {
        const bool isBright = bright();
        const double now = steadySeconds();
        if (isBright && !wasBright && lastDark > 0) {
            std::lock_guard lock(mutex_);
            flashes_.push_back({lastDark, now});
        }
        if (!isBright)
            lastDark = now;
        wasBright = isBright;
        std::this_thread::sleep_for(ReadingInterval);
    }
}

}  // namespace movira::test
