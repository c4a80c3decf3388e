/*
 * Holds the audio, video and external clocks together, chooses which of them is the master and
 * reports the position to a callback. Each audio or video update sets its own clock, lets the
 * external clock follow and then reports. Pausing, resuming and seeking store clock values anew,
 * so that neither paused time nor an old position leaks into later readings.
 */
#include "engine/sync/sync_state.h"

#include "engine/core/cover_picture.h"
#include "engine/core/media_time.h"
#include "engine/core/playback_state.h"

#include <cerrno>
#include <cmath>
#include <new>

namespace movira {

namespace {

bool hasMovingPictures(const PlaybackState& state)
{
    return state.videoStreamIndex >= 0 && !isCoverPicture(state.video.stream);
}

double inputStartTime(const PlaybackState& state)
{
    const AVFormatContext* input = state.input.get();
    if (!input || input->start_time == AV_NOPTS_VALUE)
        return 0.0;
    return microsecondsToSeconds(input->start_time);
}

}  // namespace

// The non-throwing new makes a failed allocation come back as a null pointer, which the caller has
// to check.
std::unique_ptr<SyncState> SyncState::create(const PlaybackState& state, PositionCallback callback, void* userData)
{
    return std::unique_ptr<SyncState>(new (std::nothrow) SyncState(state, callback, userData));
}

// The clocks keep pointers to the queues' serials, so state must outlive this object. Moving
// pictures and start time are worked out here, so the input and its streams must already be open.
SyncState::SyncState(const PlaybackState& state, PositionCallback callback, void* userData)
    : reportPreference(state.displayMode),
      audioClock(&state.audioQueue.serialSource()),
      videoClock(&state.videoQueue.serialSource()),
      audioStreamIndex(state.audioStreamIndex),
      subtitleStreamIndex(state.subtitleStreamIndex),
      videoStreamIndex(state.videoStreamIndex),
      movingPictures(hasMovingPictures(state)),
      startTime(inputStartTime(state)),
      positionCallback_(callback),
      userData_(userData)
{
}

SyncMaster SyncState::masterType() const
{
    // The wish for a video master falls back to audio and then to the external clock. A wish for
    // audio without an audio stream goes straight to the external clock, even when there is video.
    if (syncType == SyncMaster::Video) {
        if (movingPictures)
            return SyncMaster::Video;
        return audioStreamIndex >= 0 ? SyncMaster::Audio : SyncMaster::External;
    }
    if (syncType == SyncMaster::Audio && audioStreamIndex >= 0)
        return SyncMaster::Audio;
    return SyncMaster::External;
}

const MediaClock& SyncState::clockOf(SyncMaster master) const
{
    switch (master) {
    case SyncMaster::Audio:
        return audioClock;
    case SyncMaster::Video:
        return videoClock;
    case SyncMaster::External:
        break;
    }
    return externalClock;
}

double SyncState::masterClock() const
{
    return clockOf(masterType()).read();
}

// NaN from either clock carries through to the result, which makes the drift averager start
// afresh.
double SyncState::audioMinusMaster() const
{
    return audioClock.read() - masterClock();
}

void SyncState::report(double position) const
{
    // Positions count from the start of the input: with a start time of 1.4 s, a clock at 11.4 s
    // is reported as 10 s.
    if (positionCallback_)
        positionCallback_(userData_, position - startTime);
}

void SyncState::reportPosition() const
{
    if (!positionCallback_)
        return;
    if (masterType() == SyncMaster::External) {
        report(externalClock.pts());
        return;
    }
    // A missing stream and a stale clock both become NaN, so the choice below needs a single test.
    // Right after a seek both can be NaN, and the external clock then supplies the position.
    const double video = movingPictures ? videoClock.currentPts() : UnknownTime;
    const double audio = audioStreamIndex >= 0 ? audioClock.currentPts() : UnknownTime;
    const bool prefersVideo = reportPreference == DisplayMode::Pictures;
    const double first = prefersVideo ? video : audio;
    const double second = prefersVideo ? audio : video;
    if (!std::isnan(first))
        report(first);
    else if (!std::isnan(second))
        report(second);
    else
        report(externalClock.pts());
}

void SyncState::resetExternalAfterSeek(int seekFlags, int64_t target)
{
    // After a byte seek the time of the new position is not known until a clock is set from it.
    const double position = (seekFlags & AVSEEK_FLAG_BYTE) ? UnknownTime : microsecondsToSeconds(target);
    // An unknown external clock takes over the first known audio or video time through
    // followSlave. Until then the report below gives the start of the input, which the callback
    // sees as 0.
    externalClock.set(position, 0);
    report(std::isnan(position) ? startTime : position);
}

void SyncState::pauseClocks()
{
    // Stored before the flag is set, because a paused clock returns its stored value. The video
    // and audio clocks are not stored here, so while paused they show their last update.
    externalClock.set(externalClock.read(), externalClock.serial());
    setClocksPaused(true);
}

void SyncState::resumeClocks(int readPauseResult)
{
    // Read while still paused when the input could not pause (plain files): the video clock then
    // goes on from the value it held instead of jumping over the paused time.
    if (readPauseResult != AVERROR(ENOSYS))
        videoClock.setPaused(false);
    videoClock.set(videoClock.read(), videoClock.serial());
    // Read while still paused, this gives the held value and stamps it with the present moment.
    // Lifting the pause first would add the whole paused time to it.
    externalClock.set(externalClock.read(), externalClock.serial());
    setClocksPaused(false);
}

void SyncState::setClocksPaused(bool paused)
{
    externalClock.setPaused(paused);
    videoClock.setPaused(paused);
    audioClock.setPaused(paused);
}

void SyncState::updateVideoClock(double pts, int serial)
{
    videoClock.set(pts, serial);
    // The external clock follows before the report, since the report may fall back on it.
    externalClock.followSlave(videoClock);
    reportPosition();
}

void SyncState::updateAudioClock(double pts, int serial, double time)
{
    // The caller passes the moment at which pts holds, which need not be now, so the clock runs on
    // from that moment.
    audioClock.setAt(pts, serial, time);
    externalClock.followSlave(audioClock);
    reportPosition();
}

}  // namespace movira
