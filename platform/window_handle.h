#pragma once

namespace movira::platform {

// A window handle is the X11 window id (XID). Zero is "no window"; the decimal value of a
// handle is what SDL_WINDOWID carries.
using WindowHandle = unsigned long;

inline constexpr WindowHandle NoWindow = 0;

struct Point {
    int x = 0;
    int y = 0;
};

struct Size {
    int width = 0;
    int height = 0;
};

// Screen rectangle, left and top inclusive, right and bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace movira::platform
