/*
 * Measures a text, picks a spot near the pointer and shows it in a newly created borderless
 * window. Text and padding are in logical pixels, while the pointer, window and work area are in
 * device pixels, so scale is applied between them. Each show replaces the former window, and hide
 * destroys it.
 */
#include "toolkit/tooltip.h"

#include "platform/screen_geometry.h"
#include "platform/window_identity.h"
#include "toolkit/control.h"
#include "toolkit/text_layout.h"
#include "toolkit/window_surface.h"

#include <X11/Xlib.h>
#include <cairo.h>

namespace movira::toolkit {

namespace {

constexpr int PaddingX = 8;
constexpr int PaddingY = 4;
constexpr int BelowPointer = 20;
constexpr Color Background = 0xFFFFFFFF;
constexpr Color Border = 0xFFB4B9C3;
constexpr Color Ink = 0xFF333333;

}  // namespace

Tooltip::Tooltip(Display* connection) : connection_(connection) {}

Tooltip::~Tooltip() = default;

void Tooltip::show(const std::string& text, Point pointer, int scale)
{
    TextLayout layout(text, TextStyle{}, -1);
    Size textSize = layout.size();
    // Text of 100 by 16 at scale 2 gives (100 + 16) * 2 = 232 by (16 + 8) * 2 = 48 device pixels.
    Size size{(textSize.width + 2 * PaddingX) * scale, (textSize.height + 2 * PaddingY) * scale};
    platform::Rect screen = platform::workAreaAt(pointer);
    // The left edge is applied last, so a box wider than the work area keeps the start of its text
    // visible.
    int x = std::max(screen.left, std::min(pointer.x, screen.right - size.width));
    int y = pointer.y + BelowPointer * scale;
    // Without room below, the box goes above the pointer with a small gap.
    if (y + size.height > screen.bottom)
        y = pointer.y - size.height - 4 * scale;
    Rect rect{x, y, x + size.width, y + size.height};

    surface_ = std::make_unique<WindowSurface>(connection_, DefaultRootWindow(connection_), rect, Transparency::Opaque,
                                               ExposureMask);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(connection_, surface_->window(), CWOverrideRedirect, &attributes);
    platform::setWindowClass(surface_->window(), "Tooltip");
    platform::setWindowTitle(surface_->window(), text);
    XMapRaised(connection_, surface_->window());

    cairo_t* cr = surface_->beginPaint();
    cairo_scale(cr, scale, scale);
    Rect box{0, 0, size.width / scale, size.height / scale};
    // The border is what stays visible of this fill once the background covers all but the outer
    // pixel.
    fillRect(cr, box, Border);
    fillRect(cr, {1, 1, box.right - 1, box.bottom - 1}, Background);
    layout.draw(cr, PaddingX, PaddingY, Ink);
    cairo_destroy(cr);
    // Waits until the server has handled the requests so far, including the mapping, before the
    // picture is presented.
    XSync(connection_, False);
    surface_->present();
    XFlush(connection_);
    shown_ = true;
}

void Tooltip::hide()
{
    surface_.reset();
    shown_ = false;
    XFlush(connection_);
}

}  // namespace movira::toolkit
