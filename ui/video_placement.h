#pragma once

#include "toolkit/geometry.h"
#include "ui/media_area.h"

#include <functional>
#include <optional>

namespace movira {

class FullScreenView;

namespace toolkit {
class Control;
class Window;
}  // namespace toolkit

// Where the preview window's video window and end-of-playback overlay go: over the media page's
// video area, or across the full-screen view, where the video window leaves out the part the
// control bar covers while it shows (its region), so that the bar drawn by the preview window
// under it is seen. Keeps the video window's last place, so that the engine hears of a new size
// only when there is one.
class VideoPlacement {
public:
    // The windows that are placed; any may be absent.
    struct Placed {
        toolkit::Window* video = nullptr;
        toolkit::Window* overlay = nullptr;
        const FullScreenView* fullScreen = nullptr;
    };

    // Finds the media page's parts in `window`'s layout. `resized` runs when the video window took
    // a new size, for the engine to draw at it.
    VideoPlacement(toolkit::Window& window, std::function<void()> resized);

    // Moves the video window (once it has a place) and the overlay where they belong now.
    void placeAll(const Placed& placed);
    // Moves the video window to its place.
    void placeVideo(const Placed& placed);

private:
    MediaArea mediaArea() const;
    // In logical client coordinates.
    toolkit::Rect videoRect(const Placed& placed) const;
    toolkit::Rect overlayRect(const Placed& placed) const;
    // Gives the video window the region it shows at `video` (logical client coordinates).
    void applyRegion(const Placed& placed, const toolkit::Rect& video);

    toolkit::Window& window_;
    const std::function<void()> resized_;
    const toolkit::Control* filePages_ = nullptr;
    const toolkit::Control* media_ = nullptr;
    const toolkit::Control* bar_ = nullptr;
    const toolkit::Control* recoverStrip_ = nullptr;
    toolkit::Rect videoPixels_;                  // where the video window was put last, in pixels
    std::optional<toolkit::Rect> regionPixels_;  // the part of it shown, when not all
};

}  // namespace movira
