#include "ui/full_screen_view.h"

#include "platform/screen_geometry.h"
#include "platform/window_placement.h"
#include "platform/window_state.h"
#include "toolkit/event_loop.h"
#include "toolkit/window.h"

namespace movira {

FullScreenView::FullScreenView(toolkit::Window& window, toolkit::Control& bar, int barHeight,
                               std::function<void()> changed)
    : window_(window), bar_(bar), barHeight_(barHeight), changed_(std::move(changed))
{
    const platform::WindowHandle handle = window_.handle();
    restoreRect_ = platform::windowRect(handle).value_or(platform::Rect{});
    const platform::Rect monitor = platform::monitorAt(
        {(restoreRect_.left + restoreRect_.right) / 2, (restoreRect_.top + restoreRect_.bottom) / 2});
    // A window manager that grants the full-screen state keeps panels below the window; one that
    // does not (Openbox for an owned dialog) still moves it where asked, once its size may change.
    window_.liftSizeLimits(true);
    platform::requestFullScreen(handle, true);
    platform::moveWindow(handle, monitor);
    barShown_ = true;
    placeBar();
    pointerMoved();
}

FullScreenView::~FullScreenView()
{
    if (hideTimer_)
        toolkit::EventLoop::instance().stopTimer(hideTimer_);
    window_.showAlone(nullptr);
    const platform::WindowHandle handle = window_.handle();
    platform::requestFullScreen(handle, false);
    platform::moveWindow(handle, restoreRect_);
    window_.liftSizeLimits(false);
}

void FullScreenView::pointerMoved()
{
    auto& loop = toolkit::EventLoop::instance();
    if (hideTimer_)
        loop.stopTimer(hideTimer_);
    hideTimer_ = loop.startTimer(BarHideDelay, [this] {
        hideTimer_ = 0;
        showBar(false);
    });
    showBar(true);
}

void FullScreenView::showBar(bool shown)
{
    if (shown == barShown_)
        return;
    barShown_ = shown;
    if (changed_)
        changed_();
}

// The bar floats over the video rather than taking its place: a video shortened by the bar would
// show the picture smaller each time the bar shows.
toolkit::Rect FullScreenView::videoRect() const
{
    return window_.clientRect();
}

toolkit::Rect FullScreenView::overlayRect() const
{
    return window_.clientRect();
}

std::optional<toolkit::Rect> FullScreenView::barRect() const
{
    return barShown_ ? std::optional(bottomEdge()) : std::nullopt;
}

void FullScreenView::placeBar()
{
    window_.showAlone(&bar_, bottomEdge());
}

toolkit::Rect FullScreenView::bottomEdge() const
{
    const toolkit::Rect client = window_.clientRect();
    return {client.left, client.bottom - barHeight_, client.right, client.bottom};
}

}  // namespace movira
