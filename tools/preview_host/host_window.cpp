/*
 * Puts up the host's small X window and keeps its painted text in step with the preview. create()
 * sets class, title and process id before mapping, waits until a lookup finds the window, then
 * registers it. After that, setState() and setInputEnabled() end in redraw(), which paints from
 * state_ and the enabled flag kept by the platform layer. handleEvent() repaints after exposure
 * and logs permitted input.
 */
#include "tools/preview_host/host_window.h"

#include "tools/preview_host/event_log.h"

#include "app/host_link.h"
#include "platform/input_filter.h"
#include "platform/window_identity.h"
#include "platform/window_lookup.h"
#include "platform/window_registry.h"
#include "platform/window_state.h"
#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <pango/pangocairo.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

namespace movira::host {

namespace {

constexpr int Width = 480;
constexpr int Height = 120;

void setUtf8Property(Display* connection, Window window, const char* name, std::string_view value)
{
    XChangeProperty(connection, window, platform::atom(name), platform::atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()), int(value.size()));
}

void drawText(cairo_t* cr, const std::string& text)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans 11");
    pango_layout_set_font_description(layout, font);
    // Leaves 16 pixels free at both sides: 480 - 32 = 448 pixels, scaled to Pango units. Longer
    // lines, such as a long state text, wrap.
    pango_layout_set_width(layout, (Width - 32) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, text.c_str(), -1);
    cairo_move_to(cr, 16, 16);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

bool isFindable(Window window)
{
    // Other hosts can have the same class and title, so a match by name is not enough; this very
    // window must be in the list.
    std::vector<platform::WindowHandle> hosts = platform::findTopLevelWindows(HostWindowClass, HostWindowTitle);
    return std::find(hosts.begin(), hosts.end(), window) != hosts.end();
}

// The player looks its host up in the window manager's client list (among the root's children
// without a manager), which lists the window only once the manager has taken it on: a player
// started before would find no host.
void waitUntilFindable(Display* connection, Window window)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!isFindable(window) && std::chrono::steady_clock::now() < deadline) {
        pollfd descriptor{ConnectionNumber(connection), POLLIN, 0};
        // Sleeps until the connection has something to read or 10 ms have passed. No event is
        // taken from the queue here, so an early Expose is still there for handleEvent().
        poll(&descriptor, 1, 10);
    }
}

}  // namespace

std::unique_ptr<HostWindow> HostWindow::create(bool outOfTaskList)
{
    Display* connection = platform::display();
    if (!connection)
        return nullptr;
    int screen = DefaultScreen(connection);
    // Centred on the screen, so that the preview window, centred over it, is wholly on screen.
    int x = std::max(0, (DisplayWidth(connection, screen) - Width) / 2);
    // On a 1080-high screen this is (1080 - 120) / 2 = 480; on one lower than 120 the result would
    // be negative and max makes it 0.
    int y = std::max(0, (DisplayHeight(connection, screen) - Height) / 2);
    Window window = XCreateSimpleWindow(connection, platform::rootWindow(), x, y, Width, Height, 0,
                                        BlackPixel(connection, screen), WhitePixel(connection, screen));
    std::string className(HostWindowClass);
    XClassHint hint{const_cast<char*>("vestorin"), className.data()};
    XSetClassHint(connection, window, &hint);
    setUtf8Property(connection, window, "_NET_WM_NAME", HostWindowTitle);
    setUtf8Property(connection, window, "WM_NAME", HostWindowTitle);
    // The player that this host starts finds this window by it, beside any other host's.
    platform::setWindowProcess(window);
    if (outOfTaskList)
        platform::keepOutOfTaskList(window);
    // Events are selected before the map request, so the Expose that mapping brings is not missed.
    XSelectInput(connection, window, ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask);
    XMapWindow(connection, window);
    XSync(connection, False);
    // Gives up after 10 seconds without an error; the window is then registered and returned all
    // the same.
    waitUntilFindable(connection, window);
    platform::registerOwnWindow(window);
    return std::unique_ptr<HostWindow>(new HostWindow(connection, window));
}

void HostWindow::minimize()
{
    platform::minimizeWindow(window_);
}

HostWindow::~HostWindow()
{
    // The registry must let go of the id while the window still exists.
    platform::unregisterOwnWindow(window_);
    XDestroyWindow(connection_, window_);
    XSync(connection_, False);
}

void HostWindow::setState(const std::string& state)
{
    state_ = state;
    redraw();
}

void HostWindow::setInputEnabled(bool enabled)
{
    platform::setWindowEnabled(window_, enabled);
    redraw();
}

bool HostWindow::inputEnabled() const
{
    return platform::isWindowEnabled(window_);
}

void HostWindow::handleEvent(const XEvent& event)
{
    // An exposure may come as several rectangles; count is the number still to follow, so one full
    // repaint at 0 covers them all.
    if (event.type == Expose && event.xexpose.count == 0)
        redraw();
    else if ((event.type == ButtonPress || event.type == KeyPress) && platform::isInputAllowed(event))
        logEvent("host window: input taken");
}

void HostWindow::redraw()
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(connection_, window_, &attributes))
        return;
    cairo_surface_t* surface = cairo_xlib_surface_create(connection_, window_, attributes.visual, Width, Height);
    cairo_t* cr = cairo_create(surface);
    bool enabled = inputEnabled();
    cairo_set_source_rgb(cr, enabled ? 1.0 : 0.9, enabled ? 1.0 : 0.9, enabled ? 1.0 : 0.9);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    drawText(cr, std::string(HostWindowTitle) + " (preview host)\n" + state_ + "\n" +
                     (enabled ? "input: enabled" : "input: disabled while the preview is open"));
    // Dropping the context and the surface completes cairo's drawing, so the flush that sends it
    // to the server comes last.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    XFlush(connection_);
}

}  // namespace movira::host
