/*
 * Keeps a click-through window with a shadow picture aligned to another window and stacked
 * directly below it. The first follow creates and maps the surface; later calls move it and
 * repaint only when its size changes. placed_ holds the last outer rectangle in device pixels and
 * gives paint its area. hide destroys the surface, so the next follow starts afresh.
 */
#include "toolkit/shadow_window.h"

#include "toolkit/window_surface.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <cairo.h>

namespace movira::toolkit {

namespace {

// The window's ancestor that is a child of the root: its frame when a window manager framed it.
::Window topLevelOf(Display* connection, ::Window window)
{
    ::Window root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned count = 0;
    // Climbs one parent at a time until the parent is the root. Xlib allocates the child list on
    // each query, so it is freed on each round; a failed query ends the climb at the last window
    // reached.
    while (XQueryTree(connection, window, &root, &parent, &children, &count)) {
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        window = parent;
    }
    return window;
}

}  // namespace

ShadowWindow::ShadowWindow(Display* connection, ImageSpec image, int size)
    : connection_(connection), image_(std::move(image)), size_(size)
{
}

ShadowWindow::~ShadowWindow() = default;

void ShadowWindow::follow(platform::WindowHandle window, const platform::Rect& rect, int scale)
{
    int margin = size_ * scale;
    platform::Rect outer{rect.left - margin, rect.top - margin, rect.right + margin, rect.bottom + margin};
    if (!surface_) {
        surface_ = std::make_unique<WindowSurface>(connection_, DefaultRootWindow(connection_), outer,
                                                   Transparency::PerPixel, 0);
        // Override-redirect has to be set before mapping, or a window manager could frame the
        // shadow.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(connection_, surface_->window(), CWOverrideRedirect, &attributes);
        XShapeCombineRectangles(connection_, surface_->window(), ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        XMapWindow(connection_, surface_->window());
    }
    // placed_ is empty at first and after hide, so a new surface gets painted. It is updated
    // before paint, which reads it.
    if (outer.width() != placed_.width() || outer.height() != placed_.height()) {
        surface_->resize(outer.width(), outer.height());
        placed_ = outer;
        paint(scale);
    }
    placed_ = outer;
    XWindowChanges changes{};
    changes.x = outer.left;
    changes.y = outer.top;
    changes.width = outer.width();
    changes.height = outer.height();
    // X restacks only against a true sibling. The shadow is a child of the root, so a framed
    // window has to be represented by its frame.
    changes.sibling = topLevelOf(connection_, window);
    changes.stack_mode = Below;
    XConfigureWindow(connection_, surface_->window(), CWX | CWY | CWWidth | CWHeight | CWSibling | CWStackMode,
                     &changes);
    XFlush(connection_);
}

void ShadowWindow::paint(int scale)
{
    cairo_t* cr = surface_->beginPaint();
    cairo_scale(cr, scale, scale);
    Rect area{0, 0, placed_.width() / scale, placed_.height() / scale};
    drawImage(cr, image_, area, scale);
    // The window covers the middle; nothing is to show through it.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    // Coordinates are logical here: with size_ 12 and scale 2, follow adds 24 device pixels per
    // side and this clears from 12 logical pixels inwards.
    cairo_rectangle(cr, size_, size_, area.width() - 2 * size_, area.height() - 2 * size_);
    cairo_fill(cr);
    cairo_destroy(cr);
    surface_->present();
}

void ShadowWindow::hide()
{
    surface_.reset();
    placed_ = {};
    XFlush(connection_);
}

}  // namespace movira::toolkit
