#include "ui/video_placement.h"

#include "platform/window_placement.h"
#include "ui/full_screen_view.h"
#include "ui/preview_controls.h"

namespace movira {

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
    const toolkit::Rect pixels = toPixels(videoRect(placed), window_.scale());
    if (pixels == videoPixels_)
        return;
    const bool resized = pixels.width() != videoPixels_.width() || pixels.height() != videoPixels_.height();
    videoPixels_ = pixels;
    platform::moveWindow(placed.video->handle(), pixels);
    if (resized)
        resized_();
}

}  // namespace movira
