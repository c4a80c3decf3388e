/*
 * Creates an X window, draws frames for it into a cairo image in memory and copies each finished
 * frame to the window. The constructor settles the visual once, and with it whether the window has
 * an alpha channel; painting and presenting both follow that choice. A frame goes beginPaint,
 * drawing by the caller, then present. The image and the cairo surface of the window are made at
 * first use, and a resize drops the image, so present does nothing until beginPaint has run again.
 */
#include "toolkit/window_surface.h"

#include "platform/x11_connection.h"

#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <string>

namespace movira::toolkit {

// By convention a compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for
// screen 0, so an owner means that one is running. The answer holds only for the moment of the
// call.
bool compositingManagerRunning(Display* connection)
{
    std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(connection));
    return XGetSelectionOwner(connection, platform::atom(name)) != None;
}

namespace {

// The pixel of an opaque ARGB colour in a true-colour visual.
unsigned long pixelOf(const Visual* visual, Color color)
{
    // Scales 0..255 to the width of the mask, rounding to nearest, and moves the result into
    // place. With a red mask of 0xF800 the shift is 11 and the maximum 31, so 128 gives (128 * 31
    // + 127) / 255 = 16, placed as 0x8000.
    auto channel = [](unsigned long mask, unsigned value) {
        // Counting the trailing zeros of 0 is undefined, so an empty mask has to leave here.
        if (mask == 0)
            return 0UL;
        int shift = __builtin_ctzl(mask);
        unsigned long maximum = mask >> shift;
        return ((value * maximum + 127) / 255) << shift;
    };
    return channel(visual->red_mask, (color >> 16) & 0xFF) | channel(visual->green_mask, (color >> 8) & 0xFF) |
           channel(visual->blue_mask, color & 0xFF);
}

}  // namespace

// The size is raised to at least 1 by 1 because X refuses a window with a zero side. The window is
// created unmapped, so nothing shows until it is mapped.
WindowSurface::WindowSurface(Display* connection, ::Window parent, const Rect& rect, Transparency transparency,
                             long eventMask, Color background)
    : connection_(connection), width_(std::max(1, rect.width())), height_(std::max(1, rect.height()))
{
    int screen = DefaultScreen(connection);
    XVisualInfo info{};
    XSetWindowAttributes attributes{};
    attributes.event_mask = eventMask;
    unsigned long mask = CWEventMask;
    int depth = CopyFromParent;
    visual_ = DefaultVisual(connection, screen);
    // All three conditions must hold for an alpha channel; otherwise the window takes the default
    // visual and hasAlpha() stays false, even if a compositing manager starts later.
    if (transparency == Transparency::PerPixel && compositingManagerRunning(connection) &&
        XMatchVisualInfo(connection, screen, 32, TrueColor, &info)) {
        alpha_ = true;
        visual_ = info.visual;
        depth = 32;
        // A window whose visual or depth differs from its parent's cannot inherit the parent's
        // colormap or border. Without a colormap and a border pixel of its own XCreateWindow fails
        // with BadMatch.
        colormap_ = XCreateColormap(connection, RootWindow(connection, screen), visual_, AllocNone);
        attributes.colormap = colormap_;
        attributes.border_pixel = 0;
        // Pixel 0 is fully transparent here; the background colour passed in is used only for an
        // opaque window.
        attributes.background_pixel = 0;
        mask |= CWColormap | CWBorderPixel | CWBackPixel;
    } else if (visual_->c_class == TrueColor) {
        attributes.background_pixel = pixelOf(visual_, background);
        mask |= CWBackPixel;
    }
    window_ = XCreateWindow(connection, parent, rect.left, rect.top, width_, height_, 0, depth, InputOutput, visual_,
                            mask, &attributes);
}

WindowSurface::~WindowSurface()
{
    // The cairo surface draws on the window, so it goes before the window does.
    if (target_)
        cairo_surface_destroy(target_);
    if (buffer_)
        cairo_surface_destroy(buffer_);
    if (window_ != None) {
        // Destroying a window that is already gone raises an X error, which the trap is there to
        // take.
        platform::X11ErrorTrap trap(connection_);
        XDestroyWindow(connection_, window_);
        trap.failed();
    }
    // The colormap is a server resource of its own and does not go with the window, so it is freed
    // after forget() too.
    if (colormap_ != None)
        XFreeColormap(connection_, colormap_);
}

void WindowSurface::resize(int width, int height)
{
    if (width == width_ && height == height_)
        return;
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    if (target_)
        cairo_xlib_surface_set_size(target_, width_, height_);
    // The image has a fixed size, so it is dropped here and beginPaint makes one of the new size.
    // The window's cairo surface is kept and only told its new size.
    if (buffer_) {
        cairo_surface_destroy(buffer_);
        buffer_ = nullptr;
    }
}

cairo_t* WindowSurface::beginPaint()
{
    if (!buffer_)
        buffer_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    cairo_t* cr = cairo_create(buffer_);
    // Without an alpha channel translucent parts show over black, as the window will show them.
    cairo_set_operator(cr, alpha_ ? CAIRO_OPERATOR_CLEAR : CAIRO_OPERATOR_SOURCE);
    // The CLEAR operator ignores the source, so this black counts only for a window without alpha.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    return cr;
}

void WindowSurface::present()
{
    if (window_ == None || !buffer_)
        return;
    if (!target_)
        target_ = cairo_xlib_surface_create(connection_, window_, visual_, width_, height_);
    cairo_t* cr = cairo_create(target_);
    cairo_set_source_surface(cr, buffer_, 0, 0);
    // SOURCE replaces the window's pixels, alpha included. With OVER, translucent parts would be
    // blended onto the previous frame and grow denser with each one.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target_);
}

}  // namespace movira::toolkit
