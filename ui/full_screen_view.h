#pragma once

#include "platform/window_handle.h"
#include "toolkit/geometry.h"

#include <chrono>
#include <functional>
#include <optional>

namespace movira {

namespace toolkit {
class Control;
class Window;
}  // namespace toolkit

// The preview window's full-screen view, for as long as it exists: the window covers the monitor
// it is on, the video fills it, and the control bar shows alone over the video's bottom edge while
// the pointer moves, hiding after BarHideDelay without a move; the picture keeps its size. Leaving puts the window back
// where it was, as large as it was.
class FullScreenView {
public:
    static constexpr std::chrono::milliseconds BarHideDelay{2000};

    // `changed` runs on the window thread when the bar shows or hides, for the owner to place the
    // video again.
    FullScreenView(toolkit::Window& window, toolkit::Control& bar, int barHeight, std::function<void()> changed);
    ~FullScreenView();
    FullScreenView(const FullScreenView&) = delete;
    FullScreenView& operator=(const FullScreenView&) = delete;

    // The pointer moved over the window or the video: the bar shows, and hides once the pointer
    // has rested for BarHideDelay.
    void pointerMoved();
    bool isBarShown() const { return barShown_; }

    // In the window's logical client coordinates: the video's place and the end overlay's (both all
    // of the window), and where the bar covers the video while it shows.
    toolkit::Rect videoRect() const;
    toolkit::Rect overlayRect() const;
    std::optional<toolkit::Rect> barRect() const;
    // Puts the bar along the bottom edge of the window's present size.
    void placeBar();

private:
    void showBar(bool shown);
    toolkit::Rect bottomEdge() const;

    toolkit::Window& window_;
    toolkit::Control& bar_;
    const int barHeight_;
    const std::function<void()> changed_;
    platform::Rect restoreRect_;
    bool barShown_ = false;
    int hideTimer_ = 0;
};

}  // namespace movira
