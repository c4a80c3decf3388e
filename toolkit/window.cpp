/*
 * Runs one skinned window from creation to teardown: it builds the layout, opens an X surface
 * sized from it, and turns X events into layout, painting, focus, tooltips, caption dragging and
 * messages. Events enter through handleEvent and reach the pointer tracker, the caption drag or
 * handleMessage, where a derived window's hook gets the first say. Drawing is deferred: changes
 * set dirty_ or layoutDirty_, and paintIfNeeded later paints through the same message path.
 * Controls work in logical pixels, while the X side works in device pixels, scale_ times as many.
 * handle_ marks the window's life: create sets it, destroy clears it, and showModal runs until it
 * is cleared.
 */
#include "toolkit/window.h"

#include "platform/hung_window.h"
#include "platform/posted_message_queue.h"
#include "platform/screen_geometry.h"
#include "platform/window_identity.h"
#include "platform/window_placement.h"
#include "platform/window_registry.h"
#include "platform/window_relations.h"
#include "platform/window_stacking.h"
#include "platform/window_state.h"
#include "platform/window_visibility.h"
#include "platform/x11_connection.h"
#include "toolkit/caption_drag.h"
#include "toolkit/container.h"
#include "toolkit/display_scale.h"
#include "toolkit/event_loop.h"
#include "toolkit/fatal_error.h"
#include "toolkit/focus_chain.h"
#include "toolkit/layout_builder.h"
#include "toolkit/pointer_tracker.h"
#include "toolkit/shadow_window.h"
#include "toolkit/tooltip.h"
#include "toolkit/window_surface.h"

#include <X11/Xlib.h>
#include <cairo.h>

namespace movira::toolkit {

using platform::MessageId;

namespace {

// Selects the X events that handleEvent dispatches. StructureNotifyMask brings the map, unmap,
// configure and destroy notices; client messages arrive without any bit here.
constexpr long EventMask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                           PointerMotionMask | LeaveWindowMask | EnterWindowMask | KeyPressMask | PropertyChangeMask |
                           FocusChangeMask;
constexpr std::chrono::milliseconds TooltipDelay{500};
// A second press this soon and this near the first makes a double click.
constexpr unsigned long DoubleClickMilliseconds = 400;
// Applied to each axis separately, on unscaled event coordinates: at scale 2 these 4 pixels are 2
// logical ones.
constexpr int DoubleClickDistance = 4;

// Passing NoWindow makes this a no-op, which showModal uses to leave the owner alone.
void enableOwner(platform::WindowHandle owner)
{
    if (owner == platform::NoWindow)
        return;
    platform::setWindowEnabled(owner, true);
    platform::focusWindow(owner);
}

}  // namespace

// The tracker needs no connection, so it exists from the start. The drag, tooltip and surface wait
// for createSurface.
Window::Window() : pointer_(std::make_unique<PointerTracker>()) {}

Window::~Window()
{
    // Does nothing for a window that was already closed, as destroy returns at once without a
    // handle.
    destroy();
}

bool Window::create(platform::WindowHandle parent, std::string_view title, std::uint32_t style, std::uint32_t exStyle,
                    int x, int y, int width, int height)
{
    // A live window cannot be created twice, as that would replace the surface and layout under
    // it.
    if (handle_ != platform::NoWindow)
        return false;
    // The layout comes before any X work, because the window's size, transparency, background and
    // shadow are read from it.
    if (!buildLayout())
        failLayoutLoad(layoutFile());
    connection_ = platform::display();
    if (!connection_)
        return false;
    scale_ = displayScale(connection_);
    child_ = (style & WS_CHILD) != 0;
    parent_ = parent;
    // The layout's size wins over the caller's, as the layout describes the window.
    Size layoutSize = layout_.settings.size;
    // Logical pixels, width and height decided separately. A layout width of 300 beats a caller's
    // 500; with no layout width and CW_USEDEFAULT the result is 1, since X refuses a window of
    // size zero.
    size_ = {layoutSize.width > 0 ? layoutSize.width : (width == CW_USEDEFAULT ? 1 : width),
             layoutSize.height > 0 ? layoutSize.height : (height == CW_USEDEFAULT ? 1 : height)};
    createSurface({x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y});
    setWindowProperties(title, exStyle);
    // The host must be in place before the first layout, as controls get their fonts and ask for a
    // relayout through it.
    layout_.root->setHost(this);
    pointer_->setRoot(layout_.root.get());
    layoutNow();
    bindStandardButtons();
    initWindow();
    // Shown only after initWindow, so what the hook changes is in place before the window appears.
    if (style & WS_VISIBLE)
        showWindow(true);
    XFlush(connection_);
    return true;
}

void Window::createSurface(Point position)
{
    // Only the size is scaled; the position is already in device pixels. A 300 by 200 window at
    // 10,20 with scale 2 spans 10,20 to 610,420.
    Rect pixels{position.x, position.y, position.x + size_.width * scale_, position.y + size_.height * scale_};
    ::Window xParent = child_ && parent_ != platform::NoWindow ? parent_ : platform::rootWindow();
    const WindowSettings& s = layout_.settings;
    auto transparency = s.translucent ? Transparency::PerPixel : Transparency::Opaque;
    surface_ = std::make_unique<WindowSurface>(connection_, xParent, pixels, transparency, EventMask,
                                               backgroundColour());
    // The handle has to be stored before the registrations and the caption drag below, which all
    // work from it.
    handle_ = surface_->window();
    platform::registerOwnWindow(handle_);
    EventLoop::instance().add(*this);
    drag_ = std::make_unique<CaptionDrag>(connection_, handle_);
    tooltip_ = std::make_unique<Tooltip>(connection_);
    // Child windows, layouts without a shadow image or size, and screens without a compositing
    // manager leave shadow_ null, so each use of it checks first.
    if (!child_ && !s.shadowImage.empty() && s.shadowSize > 0 && compositingManagerRunning(connection_))
        shadow_ = std::make_unique<ShadowWindow>(connection_, ImageSpec{s.shadowImage, {}, s.shadowCorner, {}},
                                                 s.shadowSize);
}

Color Window::backgroundColour() const
{
    // The alpha is the top byte, and any non-zero alpha counts here: 0x80000000 is taken,
    // 0x00FFFFFF is treated as not set. With neither colour set, the result is opaque white.
    auto isOpaque = [](Color color) { return (color >> 24) != 0; };
    if (isOpaque(layout_.settings.bkColor))
        return layout_.settings.bkColor;
    if (layout_.root && isOpaque(layout_.root->bkColor()))
        return layout_.root->bkColor();
    return 0xFFFFFFFF;
}

bool Window::buildLayout()
{
    // Built into a local first, so a failed load leaves layout_ as it was.
    auto layout = loadLayout();
    if (!layout)
        return false;
    layout_ = std::move(*layout);
    return true;
}

std::optional<Layout> Window::loadLayout()
{
    // The builder's callback leads to the virtual createControl, which is how a derived window
    // adds its own kinds. For that to work, create must run on a fully constructed object, not
    // from a base constructor.
    LayoutBuilder builder([this](std::string_view kind) { return createControl(kind); });
    return builder.build(layoutFile());
}

std::unique_ptr<Control> Window::createControl(std::string_view)
{
    return nullptr;
}

void Window::setWindowProperties(std::string_view title, std::uint32_t exStyle)
{
    platform::setWindowClass(handle_, windowClassName());
    platform::setWindowTitle(handle_, title);
    platform::acceptCloseRequests(handle_);
    platform::acceptPings(handle_);
    // The rest concerns top-level windows only. A child therefore never gets size limits, and
    // liftSizeLimits skips it for the same reason.
    if (child_)
        return;
    platform::removeDecorations(handle_);
    platform::setWindowType(handle_,
                            exStyle & WS_EX_TOOLWINDOW ? platform::WindowType::Utility : platform::WindowType::Dialog);
    if (parent_ != platform::NoWindow)
        platform::setOwner(handle_, parent_);
    if (exStyle & WS_EX_NOACTIVATE)
        platform::refuseFocus(handle_);
    const WindowSettings& s = layout_.settings;
    bool resizable = s.sizeBox.left || s.sizeBox.top || s.sizeBox.right || s.sizeBox.bottom;
    Size current{size_.width * scale_, size_.height * scale_};
    // Each missing minimum falls back to the layout size. A resizable 400 by 300 window with
    // minimum width 200, no minimum height and scale 2 gets 400 by 600 pixels.
    minimumSize_ = {(resizable && s.minSize.width ? s.minSize.width : size_.width) * scale_,
                    (resizable && s.minSize.height ? s.minSize.height : size_.height) * scale_};
    // A window without a size box gets a maximum equal to its minimum, which fixes its size; a
    // resizable one has no maximum.
    maximumSize_ = resizable ? std::nullopt : std::optional(current);
    applySizeLimits();
}

void Window::liftSizeLimits(bool lifted)
{
    if (child_ || handle_ == platform::NoWindow)
        return;
    // The stored limits are not touched while lifted, so applySizeLimits can restore them later.
    if (lifted)
        platform::setSizeLimits(handle_, {1, 1}, std::nullopt);
    else
        applySizeLimits();
}

void Window::applySizeLimits()
{
    platform::setSizeLimits(handle_, minimumSize_, maximumSize_);
}

int Window::showModal(OwnerEnabling enabling)
{
    // A window that is already closed is not run again; the caller gets the code of the last
    // close.
    if (handle_ == platform::NoWindow)
        return closeCode_;
    platform::WindowHandle owner = child_ ? platform::NoWindow : parent_;
    showWindow(true);
    if (owner != platform::NoWindow)
        platform::setWindowEnabled(owner, false);
    // Cleared only after the owner was disabled: both enableOwner calls below then do nothing, and
    // the owner stays disabled until the caller enables it.
    if (enabling == OwnerEnabling::ByCaller)
        owner = platform::NoWindow;
    // The first callback ends the run once destroy has cleared handle_. The second watches the
    // posted messages for this window's own close.
    auto quit = EventLoop::instance().run([this] { return handle_ == platform::NoWindow; },
                                          [this, owner](const platform::PostedMessage& posted) {
                                              if (posted.message == platform::WM_CLOSE && posted.window == handle_)
                                                  enableOwner(owner);
                                          });
    // Also covers runs that end without a close message, such as a quit or the X window being
    // destroyed from outside.
    enableOwner(owner);
    // The run consumed the quit message, so it is put back for an enclosing loop to see; without
    // this a nested modal run would swallow it.
    if (quit)
        platform::PostedMessageQueue::instance().push(*quit);
    return closeCode_;
}

void Window::close(int code)
{
    // Posted rather than handled at once, so a button's callback can finish before the window is
    // torn down. The code travels as wParam and ends up in closeCode_.
    platform::postMessage(handle_, platform::WM_CLOSE, code, 0);
}

void Window::showWindow(bool show)
{
    if (handle_ == platform::NoWindow)
        return;
    if (show)
        platform::showWindow(handle_);
    else
        platform::hideWindow(handle_);
    dirty_ = true;
}

void Window::centerWindow()
{
    auto self = platform::windowRect(handle_);
    if (!self || child_)
        return;
    std::optional<platform::Rect> owner;
    if (parent_ != platform::NoWindow && platform::isWindowVisible(parent_))
        owner = platform::windowRect(parent_);
    // Without a visible owner the window's own rectangle serves only to pick the monitor; the
    // middle is then replaced by that of the work area.
    platform::Rect basis = owner ? *owner : *self;
    Point middle{(basis.left + basis.right) / 2, (basis.top + basis.bottom) / 2};
    platform::Rect work = platform::workAreaAt(middle);
    if (!owner)
        middle = {(work.left + work.right) / 2, (work.top + work.bottom) / 2};
    // The outer max wins when the window is larger than the work area, keeping its left and top
    // edges visible. With a work area of 0 to 1000 and a width of 1200, the inner value is -200
    // and x becomes 0.
    int x = std::max(work.left, std::min(middle.x - self->width() / 2, work.right - self->width()));
    int y = std::max(work.top, std::min(middle.y - self->height() / 2, work.bottom - self->height()));
    platform::placeWindow(handle_, {x, y});
}

Control* Window::findControl(std::string_view name) const
{
    return layout_.root ? layout_.root->findControl(name) : nullptr;
}

std::vector<Control*> Window::findAll(std::string_view name) const
{
    std::vector<Control*> found;
    if (layout_.root) {
        forEachControl(*layout_.root, [&](Control& control) {
            if (control.name() == name)
                found.push_back(&control);
        });
    }
    return found;
}

Rect Window::clientRect() const
{
    return {0, 0, size_.width, size_.height};
}

std::intptr_t Window::sendMessage(MessageId message, std::intptr_t wParam, std::intptr_t lParam)
{
    // Runs before returning and gives back the result, unlike close, which goes through the
    // message queue.
    return handleMessage(message, wParam, lParam);
}

void Window::invalidate()
{
    // Only marks the window. Several calls before the next paintIfNeeded cost a single paint.
    dirty_ = true;
}

void Window::relayout()
{
    // When called from within a running layout, layoutNow returns at once and this flag makes the
    // running loop take another pass.
    layoutDirty_ = true;
    dirty_ = true;
    layoutNow();
}

void Window::layoutNow()
{
    // Laying out can change what needs room (a scroll bar appearing); a few passes settle it.
    if (inLayout_ || !layout_.root || handle_ == platform::NoWindow)
        return;
    inLayout_ = true;
    // The flag is cleared before each pass, so a request made during the pass is noticed. The
    // limit of three stops layouts that never settle; a flag still set afterwards is picked up by
    // the next layoutNow, for instance in paint.
    for (int pass = 0; pass < 3 && layoutDirty_; ++pass) {
        layoutDirty_ = false;
        layout_.root->setRect(clientRect());
        // Comes after the root, whose own layout would otherwise have the last word on this
        // control's place.
        if (alone_)
            alone_->setRect(aloneRect_);
    }
    inLayout_ = false;
}

const FontSpec& Window::font(int id) const
{
    static const FontSpec fallback;
    const ResourceTable& shared = ResourceTable::shared();
    // The first match wins: the layout's font of that id, the shared one of that id, then the
    // layout's default and the shared default. A shared font with the right id thus beats the
    // layout's own default.
    for (const FontSpec* f :
         {layout_.resources.font(id), shared.font(id), layout_.resources.defaultFont(), shared.defaultFont()}) {
        if (f)
            return *f;
    }
    return fallback;
}

void Window::bindStandardButtons()
{
    const std::pair<std::string_view, std::intptr_t> sysCommands[]{{"minbtn", platform::SC_MINIMIZE},
                                                                   {"maxbtn", platform::SC_MAXIMIZE},
                                                                   {"restorebtn", platform::SC_RESTORE}};
    for (Control* button : findAll("closebtn"))
        button->onClick = [this] { close(1); };
    for (const auto& [name, command] : sysCommands) {
        // Copied into a plain variable because a lambda cannot portably capture a structured
        // binding before C++20.
        const std::intptr_t sysCommand = command;
        for (Control* button : findAll(name))
            button->onClick = [this, sysCommand] { sendMessage(platform::WM_SYSCOMMAND, sysCommand, 0); };
    }
}

std::optional<std::intptr_t> Window::handleCustomMessage(MessageId, std::intptr_t, std::intptr_t)
{
    return std::nullopt;
}

std::intptr_t Window::handleMessage(MessageId message, std::intptr_t wParam, std::intptr_t lParam)
{
    // Any returned value ends the handling, even 0. Only an empty optional lets the toolkit go on,
    // so a hook can keep a window open by answering WM_CLOSE.
    if (auto result = handleCustomMessage(message, wParam, lParam))
        return *result;
    switch (message) {
    case platform::WM_CLOSE:
        // Stored before the window goes, since showModal returns it once the handle is cleared.
        closeCode_ = int(wParam);
        destroy();
        return 0;
    case platform::WM_SYSCOMMAND:
        return onSysCommand(wParam);
    case WM_PAINT:
        paint();
        return 0;
    // Mouse moves, double clicks and position changes end here: they are sent for the hook's
    // benefit, and the event handlers do the toolkit's share themselves.
    default:
        return 0;
    }
}

std::intptr_t Window::onSysCommand(std::intptr_t command)
{
    switch (command) {
    case platform::SC_CLOSE:
        // Code 0 here, against 1 from "closebtn", lets the caller of showModal tell the two apart.
        close(0);
        break;
    case platform::SC_MINIMIZE:
        platform::minimizeWindow(handle_);
        break;
    case platform::SC_MAXIMIZE:
        setMaximized(true);
        break;
    case platform::SC_RESTORE:
        // A maximised window returns to its former size; otherwise restoring means showing it
        // again, as after minimising.
        if (maximized_)
            setMaximized(false);
        else
            showWindow(true);
        break;
    default:
        break;
    }
    return 0;
}

void Window::setMaximized(bool maximized)
{
    if (maximized == maximized_ || child_)
        return;
    // Under a window manager the state change comes back as a property change.
    if (platform::requestMaximized(handle_, maximized))
        return;
    // Without a window manager's help the window is moved by hand. The size change returns as a
    // ConfigureNotify, which updates size_ and the layout, but nothing reports the state, so
    // applyMaximized is called directly.
    auto current = platform::windowRect(handle_);
    if (!current)
        return;
    Rect target;
    if (maximized) {
        restoreRect_ = *current;
        target = platform::workAreaAt({(current->left + current->right) / 2, (current->top + current->bottom) / 2});
    } else {
        // With no rectangle saved, the window stays where it is.
        target = restoreRect_.value_or(*current);
    }
    XMoveResizeWindow(connection_, handle_, target.left, target.top, target.width(), target.height());
    applyMaximized(maximized);
}

void Window::updateMaximizedFromProperty()
{
    bool maximized = platform::isMaximizedState(handle_);
    if (maximized != maximized_)
        applyMaximized(maximized);
}

void Window::applyMaximized(bool maximized)
{
    maximized_ = maximized;
    Control* maxButton = findControl("maxbtn");
    Control* restoreButton = findControl("restorebtn");
    // The buttons are swapped only when both exist; a lone one stays visible, as hiding it would
    // leave nothing in its place.
    if (maxButton && restoreButton) {
        maxButton->setVisible(!maximized);
        restoreButton->setVisible(maximized);
    }
}

void Window::paintIfNeeded()
{
    if (dirty_ && handle_ != platform::NoWindow)
        handleMessage(WM_PAINT, 0, 0);
}

void Window::paint()
{
    if (!surface_ || !layout_.root)
        return;
    // Settles any pending layout first, so that controls are not drawn at outdated places.
    layoutNow();
    // Cleared before drawing, so an invalidate made while painting is kept and leads to another
    // paint.
    dirty_ = false;
    cairo_t* cr = surface_->beginPaint();
    // From here on the drawing uses logical coordinates; cairo turns them into device pixels.
    cairo_scale(cr, scale_, scale_);
    fillRect(cr, clientRect(), layout_.settings.bkColor);
    shownRoot()->paint(cr, clientRect(), scale_);
    // Drawn last, so that no control covers the ring.
    if (focused_ && focused_->isShown())
        paintFocusRing(cr, focused_->rect());
    cairo_destroy(cr);
    surface_->present();
    // What is drawn after the paint through another connection (the engine's pictures or waveform
    // in the video window) must land on top of it, and the server orders no two connections'
    // requests: once this round trip returns, it has done the paint.
    XSync(connection_, False);
    onPainted();
}

void Window::destroy()
{
    if (handle_ == platform::NoWindow)
        return;
    if (drag_)
        drag_->end();
    // Also stops the pending timer, whose callback refers to this window.
    hideTooltip();
    shadow_.reset();
    EventLoop::instance().remove(*this);
    platform::unregisterOwnWindow(handle_);
    surface_.reset();
    // Cleared only after the steps that still need the handle. The layout is kept, so controls can
    // still be looked up after closing.
    handle_ = platform::NoWindow;
    if (connection_)
        XFlush(connection_);
}

Point Window::toClient(int x, int y) const
{
    // Rounded down, so a pixel left of or above the window stays outside it.
    auto floorDivide = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // With scale 2, x = -1 gives -((1 + 1) / 2) = -1, where plain division would give 0, a point
    // inside the window.
    return {floorDivide(x, scale_), floorDivide(y, scale_)};
}

Control* Window::shownRoot() const
{
    return alone_ ? alone_ : layout_.root.get();
}

void Window::showAlone(Control* control, Rect rect)
{
    if (control == alone_ && rect == aloneRect_)
        return;
    alone_ = control;
    aloneRect_ = rect;
    // The tracker lets go of its state while it still has the old root; only then does it get the
    // new one.
    pointer_->leave();
    pointer_->setRoot(shownRoot());
    hideTooltip();
    tooltipControl_ = nullptr;
    // Focus survives if the whole layout is shown again or the focused control is the lone control
    // or lies inside it, which the walk up the parents finds out.
    bool focusShown = !alone_;
    for (const Control* c = focused_; c && !focusShown; c = c->parent())
        focusShown = c == alone_;
    if (!focusShown)
        setFocus(nullptr);
    // Gives the lone control its rectangle or, when the whole layout returns, puts it back where
    // the root places it.
    relayout();
}

bool Window::inCaption(Point p) const
{
    const Edges& c = layout_.settings.caption;
    // Left, right and top are insets, but bottom is measured from the window's top. With width
    // 400, left 10, right 50, top 0 and bottom 30, the caption covers x 10 to 349 and y 0 to 29.
    return p.x >= c.left && p.x < size_.width - c.right && p.y >= c.top && p.y < c.bottom;
}

void Window::handleEvent(const XEvent& event)
{
    switch (event.type) {
    case Expose:
        return invalidate();
    case MapNotify:
        return onMap();
    case UnmapNotify:
        return onUnmap();
    case ConfigureNotify:
        return onConfigure(event);
    case DestroyNotify:
        return onDestroyed(event);
    case ButtonPress:
        return onButtonPress(event);
    case KeyPress:
        return onKeyPress(event);
    case MotionNotify:
        return onMotion(event);
    case ButtonRelease:
        return onButtonRelease(event);
    case LeaveNotify:
        return onLeave();
    case PropertyNotify:
        return onPropertyChange(event);
    case ClientMessage:
        return onClientMessage(event);
    default:
        return;
    }
}

void Window::onMap()
{
    // Must be set before placeShadow, which does nothing for an unmapped window.
    mapped_ = true;
    dirty_ = true;
    placeShadow();
}

void Window::onUnmap()
{
    mapped_ = false;
    if (shadow_)
        shadow_->hide();
}

// The X window is gone from the server already (with its parent, say): only our side is left to
// free.
void Window::onDestroyed(const XEvent& event)
{
    if (event.xdestroywindow.window != handle_ || !surface_)
        return;
    surface_->forget();
    destroy();
}

void Window::onKeyPress(const XEvent& event)
{
    if (auto key = platform::keyStrokeOf(event))
        keyDown(*key);
}

void Window::onMotion(const XEvent& event)
{
    const XMotionEvent& motion = event.xmotion;
    // While dragging, motion moves the window only: no hover, tooltip or WM_MOUSEMOVE.
    if (drag_->active())
        return drag_->move({motion.x_root, motion.y_root});
    Point p = toClient(motion.x, motion.y);
    pointer_->move(p);
    updateTooltip({motion.x_root, motion.y_root}, p, false);
    // Logical y goes in the upper half, x in the low 16 bits: 5,3 gives 196613. The mask stops a
    // negative x from overwriting y.
    handleMessage(WM_MOUSEMOVE, 0, std::intptr_t((p.y << 16) | (p.x & 0xFFFF)));
}

void Window::onButtonRelease(const XEvent& event)
{
    if (event.xbutton.button != Button1)
        return;
    // The press that began a drag never reached the tracker, so its release must not either.
    if (drag_->active())
        drag_->end();
    else
        pointer_->release(toClient(event.xbutton.x, event.xbutton.y));
}

void Window::onLeave()
{
    pointer_->leave();
    hideTooltip();
    // Forgotten so that coming back to the same control starts the tooltip delay afresh.
    tooltipControl_ = nullptr;
}

void Window::onPropertyChange(const XEvent& event)
{
    if (platform::isStateChange(event))
        updateMaximizedFromProperty();
}

void Window::onClientMessage(const XEvent& event)
{
    // Sent as a command rather than closing directly, so a derived window can intercept it.
    if (platform::isCloseRequest(event))
        handleMessage(platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
}

bool Window::isDoubleClick(const XEvent& press)
{
    const XButtonEvent& event = press.xbutton;
    const bool near = std::abs(event.x - lastPressPoint_.x) <= DoubleClickDistance &&
                      std::abs(event.y - lastPressPoint_.y) <= DoubleClickDistance;
    const bool soon = event.time - lastPressTime_ <= DoubleClickMilliseconds;
    // A third press starts a new pair.
    const bool completes = near && soon;
    // Presses at 1000 and 1300 ms on one spot make a double click; one at 1500 then fails the
    // distance test against -100,-100 and counts as a first press.
    lastPressTime_ = completes ? 0 : event.time;
    lastPressPoint_ = completes ? Point{-100, -100} : Point{event.x, event.y};
    return completes;
}

void Window::keyDown(const platform::KeyStroke& key)
{
    // A child window (the video surface) passes the keys on to the window it belongs to.
    if (child_) {
        // The call climbs through nested child windows to the top one. The key is dropped if the
        // event loop does not know the parent.
        if (Window* owner = EventLoop::instance().find(parent_))
            owner->keyDown(key);
        return;
    }
    if (key.key == platform::VK_TAB) {
        // Starting from shownRoot keeps Tab among the visible controls when one is shown alone.
        setFocus(nextFocus(shownRoot(), focused_, key.shift));
        return;
    }
    // A control hidden since it took the focus must not be activated; with the focus gone, Enter
    // and Space go on to onKeyDown.
    if (focused_ && !focused_->isShown())
        setFocus(nullptr);
    if (focused_ && (key.key == platform::VK_RETURN || key.key == platform::VK_SPACE)) {
        focused_->activateByKey();
        return;
    }
    onKeyDown(key);
}

void Window::setFocus(Control* control)
{
    if (control == focused_)
        return;
    focused_ = control;
    dirty_ = true;
}

void Window::updateTooltip(Point rootPointer, Point clientPointer, bool pressed)
{
    lastPointer_ = rootPointer;
    // A press counts as having no hot control, which hides the tooltip and cancels a waiting one.
    Control* hot = pressed ? nullptr : pointer_->hot();
    std::string text = hot ? hot->tooltipAt(clientPointer) : std::string();
    if (hot == tooltipControl_) {
        // A tooltip naming what lies under the pointer (a slider's value) follows it.
        if (tooltip_->isShown() && text != tooltipText_)
            tooltip_->show(text, rootPointer, scale_);
        // Kept up to date while the timer still runs, so the tooltip opens with the latest text.
        tooltipText_ = text;
        return;
    }
    hideTooltip();
    tooltipControl_ = hot;
    tooltipText_ = text;
    if (text.empty())
        return;
    tooltipTimer_ = EventLoop::instance().startTimer(TooltipDelay, [this] {
        // Zeroed first, as the timer has fired and hideTooltip must not stop it again. Pointer and
        // text are read from the members, so they are those of the moment it fires.
        tooltipTimer_ = 0;
        if (tooltipControl_ && tooltipControl_->isShown() && !tooltipText_.empty())
            tooltip_->show(tooltipText_, lastPointer_, scale_);
    });
}

void Window::placeShadow()
{
    if (!shadow_ || !mapped_)
        return;
    if (auto rect = platform::windowRect(handle_))
        shadow_->follow(handle_, *rect, scale_);
}

void Window::hideTooltip()
{
    if (tooltipTimer_) {
        EventLoop::instance().stopTimer(tooltipTimer_);
        tooltipTimer_ = 0;
    }
    if (tooltip_ && tooltip_->isShown())
        tooltip_->hide();
}

void Window::onConfigure(const XEvent& configure)
{
    const XConfigureEvent& event = configure.xconfigure;
    // Back to logical pixels, at least 1: an 801 by 601 window at scale 2 becomes 400 by 300.
    Size size{std::max(1, event.width / scale_), std::max(1, event.height / scale_)};
    if (size.width != size_.width || size.height != size_.height) {
        size_ = size;
        surface_->resize(event.width, event.height);
        relayout();
    }
    // A mere move gets here too: the layout stays, but the shadow must follow and the hook is
    // told.
    placeShadow();
    handleMessage(WM_WINDOWPOSCHANGED, 0, 0);
}

void Window::onButtonPress(const XEvent& press)
{
    const XButtonEvent& event = press.xbutton;
    Point p = toClient(event.x, event.y);
    // X reports wheel steps as presses of buttons 4 (up, +1) and 5 (down, -1). They return early,
    // so scrolling keeps the keyboard focus.
    if (event.button == Button4 || event.button == Button5) {
        pointer_->wheel(p, event.button == Button4 ? 1 : -1);
        return;
    }
    if (event.button != Button1)
        return;
    // The pointer takes over from the keyboard.
    setFocus(nullptr);
    // The second press still presses what lies under it, as fast clicks on a button count twice.
    if (isDoubleClick(press))
        handleMessage(WM_LBUTTONDBLCLK, 0, 0);
    updateTooltip({event.x_root, event.y_root}, p, true);
    // No dragging while a control is shown alone, since the caption is then out of sight.
    if (!alone_ && inCaption(p)) {
        Control* under = layout_.root->controlAt(p);
        bool passThrough = true;
        // Every control from the one hit up to the root must let the press through; a single one
        // that does not gets the press instead. Where no control lies under the pointer, the drag
        // starts.
        for (Control* c = under; c; c = c->parent())
            passThrough = passThrough && c->isCaptionPassThrough();
        if (passThrough) {
            // Root coordinates stay valid while the window moves under the pointer; client ones
            // would shift with it.
            drag_->begin({event.x_root, event.y_root});
            return;
        }
    }
    pointer_->press(p);
}

}  // namespace movira::toolkit
