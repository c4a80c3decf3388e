#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace movira::bench {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Looks at the player's video window from outside, through its own connection to the X server:
// the largest shown child window of the player's window is the video window, and a picture is
// visible there once a fair share of its pixels that no other window covers is neither the empty
// video area's colour (#f1f1f9) nor black, in as many colours as only the bench file's textured
// picture has. The player's window is the top-level window the host announced. One watch follows
// one player.
class PictureWatch {
public:
    explicit PictureWatch(const std::string& displayName);
    ~PictureWatch();
    PictureWatch(const PictureWatch&) = delete;
    PictureWatch& operator=(const PictureWatch&) = delete;

    bool connected() const { return display_ != nullptr; }
    bool pictureVisible(Window player);

private:
    // A few rows of the rectangle as 0xRRGGBB, covered pixels marked; empty when unreadable.
    std::vector<unsigned long> readSamples(Window player, const ScreenRect& rect);

    Display* display_ = nullptr;
};

}  // namespace movira::bench
