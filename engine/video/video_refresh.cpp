#include "engine/video/video_refresh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/playback_state.h"
#include "engine/sync/frame_timing.h"
#include "engine/sync/media_clock.h"
#include "engine/sync/sync_state.h"
#include "engine/video/video_sink.h"

namespace movira {
namespace {

// Waited at least before looking at an expiring subtitle again, so that a clock that stands still
// does not make the refresh spin.
constexpr double SubtitleExpiryLeeway = 0.01;
// Seconds between two drawings of a cover picture.
constexpr double CoverRedrawPeriod = 0.25;

void refreshWaveform(const PlaybackState& state, VideoSink& sink, const SyncState& sync, double& remaining)
{
    if (state.displayMode == DisplayMode::Pictures || !state.audio.stream)
        return;
    const double time = secondsNow();
    if (time > sink.lastVisualisationTime + VisualisationPeriod) {
        sink.displayVisualisation(state, sync);
        sink.lastVisualisationTime = time;
    }
    remaining = std::min(remaining, sink.lastVisualisationTime + VisualisationPeriod - time);
}

// The current picture of the present serial, dropping those decoded before a seek; null when none.
PictureSlot* currentPicture(const PlaybackState& state, PictureRing& pictures)
{
    while (pictures.count() > 0) {
        PictureSlot& slot = pictures.currentSlot();
        if (slot.serial == state.videoQueue.serial())
            return &slot;
        pictures.advance();
    }
    return nullptr;
}

}  // namespace

double firstPictureOffset(double shownPts, double soundPts)
{
    const double lead = shownPts - soundPts;
    return std::isnan(lead) ? 0.0 : std::clamp(lead, -SoundAlignLimit, SoundAlignLimit);
}

bool pictureDue(double pts, FrameTiming& timing, double time, int decoded, double& remaining)
{
    const bool first = timing.lastPts == FrameTiming::NoPts;
    if (first)
        timing.holdingFirst = false;  // a seek came while the last first picture was held
    const double difference = pts - timing.lastPts;
    if (!std::isnan(difference) && difference > 0 && difference < timing.maxFrameDuration)
        timing.lastDuration = difference;
    const double delay = timing.lastDuration;
    if (timing.holdingFirst) {
        const double holdEnds = timing.frameTimer + PrerollLimit;
        if (decoded < PrerollPictures && time < holdEnds) {
            remaining = std::min(remaining, holdEnds - time);
            return false;
        }
        // The first picture was shown long enough: this one is due now, and the pace starts here.
        timing.holdingFirst = false;
        timing.frameTimer = std::max(timing.frameTimer.load(), time - delay);
    }
    if (timing.frameTimer + delay > time) {
        remaining = std::min(remaining, timing.frameTimer + delay - time);
        return false;
    }
    // Without a picture duration yet (the first picture since the start or a seek) the picture is
    // due as soon as it is decoded, however long that took: the next one follows a duration after it.
    timing.frameTimer = delay > 0 ? timing.frameTimer + delay : time;
    timing.holdingFirst = first && !std::isnan(pts);
    if (delay > 0 && time - timing.frameTimer > delay / 2)
        timing.lateCount += 1;
    if (delay > 0 && time - timing.frameTimer > ResyncThreshold)
        timing.frameTimer = time;
    return true;
}

namespace {

// A cover picture is decoded once at the start and once per seek, and shown once; whatever paints
// over the output window in the meantime (its own background when it is mapped or exposed) would
// hide it for the rest of the song, so it is drawn again now and then.
void refreshCover(const PlaybackState& state, VideoSink& sink, const SyncState& sync, double& remaining)
{
    if (sync.movingPictures || !state.video.stream || state.displayMode != DisplayMode::Pictures)
        return;
    const double time = secondsNow();
    if (time >= sink.lastCoverTime + CoverRedrawPeriod) {
        sink.redrawLast(state);
        sink.lastCoverTime = time;
    }
    remaining = std::min(remaining, sink.lastCoverTime + CoverRedrawPeriod - time);
}

// Subtitles that outlast the pictures run out by the video clock, which goes on from the last
// picture; otherwise they would fill the ring and keep the subtitle queue from ever draining.
// Lowers `remaining` to the time until the current one runs out.
void expireAfterThePictures(const PlaybackState& state, SubtitleRing* subtitles, const SyncState& sync,
                            double& remaining)
{
    if (!state.subtitle.stream || !subtitles || subtitles->count() == 0)
        return;
    const double videoTime = sync.videoClock.read();
    expireSubtitles(state, *subtitles, videoTime);
    if (subtitles->count() > 0 && !std::isnan(videoTime))
        remaining = std::min(remaining,
                             std::max(subtitleEndTime(subtitles->currentSlot()) - videoTime, SubtitleExpiryLeeway));
}

// The sound of a start or seek begins with the first picture (the audio output waits for its
// clock): the picture waits, its clock standing, until the sound has begun; then it is drawn when
// the sound reaches it (at once when the sound is past it) and its clock and the pictures' pace
// start where the sound is, so that both run in step and the audio has no offset to correct.
// True while the pass is to wait.
bool holdForSound(const PlaybackState& state, FrameTiming& timing, SyncState& sync, double& remaining)
{
    if (!timing.waitingForSound && timing.drawHeldAt <= 0)
        return false;
    // A seek since: its own first picture waits instead.
    if (timing.lastPts == FrameTiming::NoPts) {
        timing.waitingForSound = false;
        timing.drawHeldAt = 0;
        return false;
    }
    const double time = secondsNow();
    if (timing.waitingForSound) {
        const double sound = sync.audioClock.read();
        const double shown = timing.lastPts;
        const int serial = sync.videoClock.serial();
        if (std::isnan(sound) && time < timing.soundWaitEnds && !state.audioQueue.isAborted()) {
            sync.videoClock.set(shown, serial);
            remaining = std::min(remaining, SoundPollPeriod);
            return true;
        }
        timing.waitingForSound = false;
        const double offset = firstPictureOffset(shown, sound);
        timing.frameTimer = time + offset;
        sync.videoClock.setAt(shown, serial, time + offset);
        timing.drawHeldAt = time + offset;
    }
    if (timing.drawHeldAt > time) {
        remaining = std::min(remaining, timing.drawHeldAt - time);
        return true;
    }
    return false;
}

bool waitsForSound(const PlaybackState& state, const SyncState& sync)
{
    return sync.movingPictures && state.audio.stream && !state.audioQueue.isAborted();
}

}  // namespace

void refreshVideo(PlaybackState& state, VideoSink& sink, SubtitleRing* subtitles, PictureRing& pictures,
                  FrameTiming& timing, SyncState& sync, double& remaining)
{
    // Called while paused only to show the one picture of a paused seek.
    const bool stepping = state.paused;
    if (stepping && !timing.stepPending())
        return;
    if (!stepping) {
        refreshWaveform(state, sink, sync, remaining);
        refreshCover(state, sink, sync, remaining);
    }
    if (!state.video.stream)
        return;
    PictureSlot* picture = currentPicture(state, pictures);
    if (!picture) {
        if (!stepping)
            expireAfterThePictures(state, subtitles, sync, remaining);
        return;
    }
    if (!stepping && holdForSound(state, timing, sync, remaining))
        return;
    // The first picture, held for the sound until now.
    const bool held = !stepping && timing.drawHeldAt > 0;
    timing.drawHeldAt = 0;
    if (!stepping && !held && !pictureDue(picture->pts, timing, secondsNow(), pictures.count(), remaining))
        return;
    if (!held && !std::isnan(picture->pts)) {
        sync.updateVideoClock(picture->pts, picture->serial);
        timing.lastPts = picture->pts;
    }
    if (!stepping && !held && timing.holdingFirst && state.displayMode == DisplayMode::Pictures &&
        waitsForSound(state, sync)) {
        timing.waitingForSound = true;
        timing.soundWaitEnds = secondsNow() + SoundWaitLimit;
        remaining = 0.0;
        return;
    }
    // A picture stepped to while paused leaves the decoder all the time it needs to fill the ring.
    if (stepping)
        timing.holdingFirst = false;
    if (state.subtitle.stream && subtitles && subtitles->count() > 0)
        expireSubtitles(state, *subtitles, sync.videoClock.pts());
    if (state.displayMode == DisplayMode::Pictures) {
        sink.displayPicture(state, subtitles, pictures, sync);
        // The picture is visible only once drawn: the clock counts its time from now.
        // A held picture's clock was set to start with the sound.
        if (!stepping && !held && !std::isnan(picture->pts))
            sync.videoClock.set(picture->pts, picture->serial);
        timing.drawnSerial = picture->serial;
        if (timing.drawnCount.fetch_add(1) == 0 && sync.firstPictureShown)
            sync.firstPictureShown();
    }
    const int shownSerial = picture->serial;
    pictures.advance();
    // The last picture queued was drawn: the end-of-file drain waits for this.
    if (pictures.count() == 0 && state.videoQueue.packetCount() == 0)
        state.wake.notify();
    remaining = 0.0;
    timing.stepShown(shownSerial);
}

}  // namespace movira
