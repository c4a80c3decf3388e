/*
 * Computes the places of the video window and the overlay from the live layout or the full-screen
 * view, and moves the windows there. The first placeVideo call gives the video its place; from
 * then on placeAll moves it too. The last pixel rectangle and region are remembered, so an
 * unchanged video window is left alone, while a present overlay is moved on each placeAll.
 */
#include "ui/video_placement.h"

#include "platform/window_placement.h"
#include "platform/window_region.h"
#include "ui/full_screen_view.h"
#include "ui/preview_controls.h"

namespace movira {

// The controls found here are later used without a null check, so the layout must hold all four,
// and the window must outlive this object.
VideoPlacement::VideoPlacement(toolkit::Window& window, std::function<void()> resized)
    : window_(window),
      resized_(std::move(resized)),
      filePages_(findPreviewControl(window, PreviewControl::FileTab)),
      media_(findPreviewControl(window, PreviewControl::MedioLayout)),
      bar_(findPreviewControl(window, PreviewControl::MedioSetHor)),
      recoverStrip_(findPreviewControl(window, PreviewControl::MedioRecLayout))
{
}

MediaArea VideoPlacement::mediaArea() const
{
    return {filePages_->rect(), media_->padding(), bar_->fixedHeight(), recoverStrip_->fixedHeight()};
}

toolkit::Rect VideoPlacement::videoRect(const Placed& placed) const
{
    return placed.fullScreen ? placed.fullScreen->videoRect() : mediaArea().videoRect();
}

toolkit::Rect VideoPlacement::overlayRect(const Placed& placed) const
{
    return placed.fullScreen ? placed.fullScreen->overlayRect() : mediaArea().overlayRect();
}

void VideoPlacement::placeAll(const Placed& placed)
{
    // Playing put the video in its place first.
    if (!toolkit::isEmpty(videoPixels_))
        placeVideo(placed);
    // The overlay is placed in screen pixels, unlike the video, so the window's corner is added.
    auto window = platform::windowRect(window_.handle());
    if (!placed.overlay || !window)
        return;
    // The skinned window has no frame: its client origin is its window origin.
    const platform::Rect overlay = toPixels(overlayRect(placed), window_.scale(), {window->left, window->top});
    // Asked for as the user's own place, which a window manager keeps instead of placing the
    // overlay where it likes.
    platform::placeWindow(placed.overlay->handle(), {overlay.left, overlay.top});
    platform::moveWindow(placed.overlay->handle(), overlay);
}

void VideoPlacement::placeVideo(const Placed& placed)
{
    if (!placed.video)
        return;
    const toolkit::Rect video = videoRect(placed);
    // Done before the unchanged-place return, since the bar can come or go while the video
    // rectangle stays the same.
    applyRegion(placed, video);
    const toolkit::Rect pixels = toPixels(video, window_.scale());
    if (pixels == videoPixels_)
        return;
    // A mere move does not run resized_.
    const bool resized = pixels.width() != videoPixels_.width() || pixels.height() != videoPixels_.height();
    videoPixels_ = pixels;
    platform::moveWindow(placed.video->handle(), pixels);
    if (resized)
        resized_();
}

void VideoPlacement::applyRegion(const Placed& placed, const toolkit::Rect& video)
{
    std::optional<toolkit::Rect> region;
    // The region counts from the video window's own corner: video top 0 and bar top 500 at scale 2
    // show the upper 1000 pixels. Without a bar it stays empty, and the whole window shows.
    if (const auto bar = placed.fullScreen ? placed.fullScreen->barRect() : std::nullopt)
        region = toPixels({0, 0, video.width(), bar->top - video.top}, window_.scale());
    if (region == regionPixels_)
        return;
    regionPixels_ = region;
    platform::setWindowRegion(placed.video->handle(), region);
}

}  // namespace movira
