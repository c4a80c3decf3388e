#pragma once

#include "toolkit/attribute_values.h"
#include "toolkit/geometry.h"

#include <X11/Xlib.h>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace movira::toolkit {

enum class Transparency { Opaque, PerPixel };

// An X window with a back buffer: drawing goes to an image surface that is copied to the
// window in one step, so the window never shows a half-drawn frame. A window asking for
// per-pixel transparency gets a 32-bit visual when a compositing manager runs; without one
// it is opaque. An opaque window is cleared by the server to its background colour, so that
// what was on the screen before does not show until the first frame is drawn (or, for the video
// window, until the first picture arrives).
class WindowSurface {
public:
    WindowSurface(Display* connection, ::Window parent, const Rect& rect, Transparency transparency, long eventMask,
                  Color background = 0xFF000000);
    ~WindowSurface();
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    ::Window window() const { return window_; }
    bool hasAlpha() const { return alpha_; }
    // The X window was destroyed elsewhere (with its parent); nothing is to be freed.
    void forget() { window_ = None; }

    // Pixel size of the window, to be followed by the back buffer.
    void resize(int width, int height);
    // A context on the back buffer, cleared (to black when opaque); owned by the caller.
    cairo_t* beginPaint();
    void present();

private:
    Display* connection_;
    ::Window window_ = None;
    Visual* visual_ = nullptr;
    Colormap colormap_ = None;
    bool alpha_ = false;
    int width_ = 0;
    int height_ = 0;
    cairo_surface_t* buffer_ = nullptr;
    cairo_surface_t* target_ = nullptr;
};

bool compositingManagerRunning(Display* connection);

}  // namespace movira::toolkit
