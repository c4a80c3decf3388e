#pragma once

#include "engine/sub/subtitle_ring.h"
#include "engine/video/display_context.h"
#include "engine/video/picture_scaler.h"
#include "engine/video/video_pipeline.h"

struct AVCodecParameters;
struct AVFrame;

namespace movira {

class PlaybackState;
class SyncState;

// The drawing operations of the video output and the display they share. queuePicture runs on the
// video decoder thread, the two display operations on the refresh thread; the display context's
// lock keeps the surface from being replaced while either draws.
class VideoSink {
public:
    explicit VideoSink(DisplayContext& displayContext) : display(displayContext) {}

    // Scales the frame into the overlay of the ring's write slot and publishes the slot. The
    // overlay has the size the picture is shown at, its display rectangle inside the surface, so
    // that each picture is scaled once, by swscale; it is made anew when that size changes. A
    // picture without an overlay is not queued. Returns 0.
    int queuePicture(PictureRing& ring, const AVFrame& frame, double pts, int64_t pos, int serial);
    // Before the first picture is decoded: opens the surface and makes the write slot's overlay and
    // the scaler for pictures as the stream describes them, so that the first picture is only
    // scaled and shown. A picture that turns out otherwise gets its own when it is queued.
    void prepareFor(PictureRing& ring, const AVCodecParameters& stream, AVRational aspect);
    // Shows the ring's current picture with the current subtitle blended in once it is due, or
    // the waveform in waveform mode.
    void displayPicture(const PlaybackState& state, SubtitleRing* subtitles, PictureRing& pictures,
                        const SyncState& sync);
    void displayVisualisation(const PlaybackState& state, const SyncState& sync);
    // Draws again what was shown last (the picture with its border, or the waveform) into a window
    // whose content was lost, from any thread. Nothing before the first picture.
    void redrawLast(const PlaybackState& state);

    DisplayContext& display;
    double lastVisualisationTime = 0.0;  // refresh thread only
    double lastCoverTime = 0.0;          // refresh thread only

private:
    void prepareOverlay(PictureSlot& slot, bool newPictureSize);
    void convertFrame(const AVFrame& frame, PictureSlot& slot);
    void showPicture(PictureSlot& slot, SubtitleSlot* subtitle);
    void drawWaveform(const PlaybackState& state, const SyncState& sync);

    // Made by prepareFor on the refresh thread before the first picture, then the video decoder
    // thread's.
    PictureScaler scaler_;
};

// Repeats each row's last pixel into the first padding byte after it (when the pitch leaves one),
// so that a scaler reading one pixel past the row sees the picture's own edge.
void fillRowPadding(uint8_t* plane, int width, int height, int pitch);

}  // namespace movira
