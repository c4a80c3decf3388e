/*
 * Scales decoded frames into YV12 overlays of the display's size and shows them, or a waveform
 * instead, on an SDL surface. queuePicture sizes the write slot's overlay, converts into it and
 * publishes the slot; displayPicture later takes the ring's current slot and draws it with its
 * subtitle, and redrawLast shows that same overlay again. Both sides share the surface under
 * display.lock, which showPicture and drawWaveform expect their callers to hold.
 */
#include "engine/video/video_sink.h"

#include <mutex>

#include "engine/core/av_headers.h"
#include "engine/core/playback_state.h"
#include "engine/sub/subtitle_blend.h"
#include "engine/sync/sync_state.h"

namespace movira {
namespace {

// Without an audio stream this is false in each mode, so drawing falls back to pictures.
bool waveformShown(const PlaybackState& state)
{
    return state.audio.stream && state.displayMode != DisplayMode::Pictures;
}

// An overlay is usable when each row of the first plane fits its pitch and the first plane ends
// before the second begins.
bool overlayFits(const SDL_Overlay& overlay, int width, int height)
{
    // Widened before multiplying, so that a large overlay cannot overflow int. With pitch 640 and
    // height 360, plane 1 must start at least 230400 bytes after plane 0.
    const int64_t planeBytes = int64_t(overlay.pitches[0]) * height;
    return overlay.pitches[0] >= width && int64_t(overlay.pixels[1] - overlay.pixels[0]) >= planeBytes;
}

// Overlay planes in YUV order: YV12 keeps V (plane 1) before U (plane 2).
PicturePlanes yuvPlanes(const SDL_Overlay& overlay)
{
    return {{overlay.pixels[0], overlay.pitches[0]},
            {overlay.pixels[2], overlay.pitches[2]},
            {overlay.pixels[1], overlay.pitches[1]}};
}

}  // namespace

// Repeats each row's last pixel into the one byte after it, not the whole padding. With width 4,
// pitch 8 and height 2, bytes 4 and 12 are copied from 3 and 11.
void fillRowPadding(uint8_t* plane, int width, int height, int pitch)
{
    if (pitch <= width || width <= 0)
        return;
    // The plane's last byte is left alone: with width 4, pitch 5 and height 2, byte 4 is filled
    // but byte 9 is not.
    const int64_t end = int64_t(pitch) * height - 1;
    for (int row = 0; row < height; ++row) {
        const int64_t at = int64_t(row) * pitch + width;
        if (at >= end)
            return;
        plane[at] = plane[at - 1];
    }
}

// Returns 0 also when no overlay could be made; the slot then stays unpublished and the picture is
// dropped.
int VideoSink::queuePicture(PictureRing& ring, const AVFrame& frame, double pts, int64_t pos, int serial)
{
    PictureSlot& slot = ring.writeSlot();
    const bool newPictureSize = !slot.overlay || slot.width != frame.width || slot.height != frame.height;
    slot.aspectNum = frame.sample_aspect_ratio.num;
    slot.aspectDen = frame.sample_aspect_ratio.den;
    slot.width = frame.width;
    slot.height = frame.height;
    prepareOverlay(slot, newPictureSize);
    if (!slot.overlay)
        return 0;
    convertFrame(frame, slot);
    slot.pts = pts;
    slot.pos = pos;
    slot.serial = serial;
    // Comes last, so that the reader does not meet a slot whose pixels, pts or serial are still
    // being written.
    ring.publish();
    return 0;
}

// Does queuePicture's sizing on the same write slot but publishes nothing, so a first frame of the
// same size and aspect can find its overlay ready.
void VideoSink::prepareFor(PictureRing& ring, const AVCodecParameters& stream, AVRational aspect)
{
    if (stream.width <= 0 || stream.height <= 0)
        return;
    PictureSlot& slot = ring.writeSlot();
    const bool newPictureSize = !slot.overlay || slot.width != stream.width || slot.height != stream.height;
    slot.aspectNum = aspect.num;
    slot.aspectDen = aspect.den;
    slot.width = stream.width;
    slot.height = stream.height;
    prepareOverlay(slot, newPictureSize);
    if (slot.overlay && stream.format >= 0)
        scaler_.prepareFor(stream.width, stream.height, AVPixelFormat(stream.format), stream.color_range,
                           slot.overlay->w, slot.overlay->h);
}

// Leaves slot.overlay either fitting the display rectangle or null, so callers must test it. The
// slot's size and aspect must be set before, since the rectangle is computed from the slot.
void VideoSink::prepareOverlay(PictureSlot& slot, bool newPictureSize)
{
    // Opening the surface may replace it: not while the refresh draws on it.
    std::lock_guard lock(display.lock);
    if (newPictureSize || !display.surface.surface)
        display.openSurface(&slot);
    const DisplaySurface& surface = display.surface;
    const DisplayRect rect = computeDisplayRect(0, 0, surface.width, surface.height, slot);
    // The rectangle decides, not the picture's size: a 1280x720 picture after a 1920x1080 one
    // keeps the overlay if both are shown at 640x360.
    if (slot.overlay && slot.overlay->w == rect.w && slot.overlay->h == rect.h)
        return;
    slot.overlay.reset();
    if (surface.surface && slot.width > 0 && slot.height > 0)
        slot.overlay.reset(SDL_CreateYUVOverlay(rect.w, rect.h, SDL_YV12_OVERLAY, surface.surface));
    if (!slot.overlay || !overlayFits(*slot.overlay, rect.w, rect.h)) {
        av_log(nullptr, AV_LOG_FATAL,
               "Error: the video system does not support an image\n"
               "size of %dx%d pixels. Try using -lowres or -vf \"scale=w:h\"\n"
               "to reduce the image size.\n",
               rect.w, rect.h);
        slot.overlay.reset();
    }
}

// Runs outside display.lock, so that a slow conversion does not hold up drawing. The overlay must
// exist.
void VideoSink::convertFrame(const AVFrame& frame, PictureSlot& slot)
{
    SDL_Overlay& overlay = *slot.overlay;
    SDL_LockYUVOverlay(&overlay);
    if (scaler_.scale(frame, yuvPlanes(overlay), overlay.w, overlay.h)) {
        fillRowPadding(overlay.pixels[0], overlay.w, overlay.h, overlay.pitches[0]);
        // YV12 halves the chroma planes both ways: 320x180 for a 640x360 overlay. Both have the
        // same size, so their order does not matter here.
        fillRowPadding(overlay.pixels[1], overlay.w / 2, overlay.h / 2, overlay.pitches[1]);
        fillRowPadding(overlay.pixels[2], overlay.w / 2, overlay.h / 2, overlay.pitches[2]);
    }
    SDL_UnlockYUVOverlay(&overlay);
}

void VideoSink::displayPicture(const PlaybackState& state, SubtitleRing* subtitles, PictureRing& pictures,
                               const SyncState& sync)
{
    std::lock_guard lock(display.lock);
    if (!display.surface.surface || display.surface.reopen)
        display.openSurface(nullptr);
    if (!display.surface.surface)
        return;
    if (waveformShown(state)) {
        drawWaveform(state, sync);
        return;
    }
    if (!state.video.stream || pictures.count() == 0 || !pictures.currentSlot().overlay)
        return;
    SubtitleSlot* subtitle = nullptr;
    if (state.subtitle.stream && subtitles && subtitles->count() > 0)
        subtitle = &subtitles->currentSlot();
    showPicture(pictures.currentSlot(), subtitle);
}

void VideoSink::showPicture(PictureSlot& slot, SubtitleSlot* subtitle)
{
    SDL_Overlay& overlay = *slot.overlay;
    // The subtitle goes into the overlay's own pixels, so redrawLast brings it back without
    // blending again. A NaN pts fails this comparison and gets no subtitle.
    if (subtitle && slot.pts >= subtitleStartTime(*subtitle)) {
        SDL_LockYUVOverlay(&overlay);
        const SubtitleCanvas canvas{slot.width, slot.height, overlay.w, overlay.h};
        for (unsigned i = 0; i < subtitle->subtitle.num_rects; ++i)
            blendScaledSubtitleRect(yuvPlanes(overlay), *subtitle->subtitle.rects[i], canvas);
        SDL_UnlockYUVOverlay(&overlay);
    }
    DisplaySurface& surface = display.surface;
    const DisplayRect rect = computeDisplayRect(0, 0, surface.width, surface.height, slot);
    SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
    SDL_DisplayYUVOverlay(&overlay, &target);
    // Only when the rectangle moves (or the surface is new): each fill is a trip to the X server
    // per strip. Whatever paints over the area in between (the window's own background after an
    // expose) is followed by redrawLast, which draws the border again.
    if (rect != surface.lastPictureRect)
        fillBorder(surface.surface, surface.width, surface.height, rect, SDL_MapRGB(surface.surface->format, 0, 0, 0));
    surface.lastPictureRect = rect;
    surface.lastPicture = &slot;
}

void VideoSink::redrawLast(const PlaybackState& state)
{
    std::lock_guard lock(display.lock);
    DisplaySurface& surface = display.surface;
    if (!surface.surface)
        return;
    // The window changed size: a surface of the new size, the picture fitted into it.
    const bool reopened = surface.reopen;
    if (reopened && display.openSurface(nullptr) < 0)
        return;
    if (waveformShown(state)) {
        // All zeros mean the whole surface to SDL, so the waveform drawn before is put up again.
        SDL_UpdateRect(surface.surface, 0, 0, 0, 0);
        return;
    }
    // A hardware overlay lives outside the surface: the picture is shown again from its overlay.
    const PictureSlot* picture = surface.lastPicture;
    if (!picture || !picture->overlay)
        return;
    // A rectangle kept from the former surface would misplace the picture on one of another size,
    // and an empty one would show nothing.
    if (reopened || surface.lastPictureRect == DisplayRect{})
        surface.lastPictureRect = computeDisplayRect(0, 0, surface.width, surface.height, *picture);
    const DisplayRect& rect = surface.lastPictureRect;
    SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
    SDL_DisplayYUVOverlay(picture->overlay.get(), &target);
    fillBorder(surface.surface, surface.width, surface.height, rect, SDL_MapRGB(surface.surface->format, 0, 0, 0));
}

void VideoSink::displayVisualisation(const PlaybackState& state, const SyncState& sync)
{
    std::lock_guard lock(display.lock);
    if (!display.surface.surface || display.surface.reopen)
        display.openSurface(nullptr);
    if (display.surface.surface && waveformShown(state))
        drawWaveform(state, sync);
}

void VideoSink::drawWaveform(const PlaybackState& state, const SyncState& sync)
{
    display.visualiser.draw(display.surface.surface, sync.sampleRing, sync.audioWriteBufferSize, state.callbackTime,
                            state.paused);
}

}  // namespace movira
