#pragma once

#include "engine/core/sample_ring.h"
#include "engine/sync/media_clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace movira {

class PlaybackState;
struct DriftAverager;
struct FrameTiming;
enum class DisplayMode : int;

enum class SyncMaster : int { Audio = 0, Video = 1, External = 2 };

// Receives the playback position (seconds from the input's start) from the thread that set a clock.
// It must not wait for an engine thread.
using PositionCallback = void (*)(void* userData, double position);

// The clocks of one playback and what the audio side, the picture side and the position reports
// share. The video clock leads whenever the file has moving pictures; otherwise (no video, or only
// a cover picture, whose clock never runs) the audio clock leads. The clocks hold the stream's own
// timestamps; position reports count from the input's start time, the zero that seeks use.
// It owns nothing it links to, and its audio and video clocks watch the serials of the record's
// queues, so it is freed before the PlaybackState it was created for.
class SyncState {
public:
    static std::unique_ptr<SyncState> create(const PlaybackState& state, PositionCallback callback, void* userData);
    SyncState(const SyncState&) = delete;
    SyncState& operator=(const SyncState&) = delete;

    SyncMaster masterType() const;
    // The master clock's reading, NaN when unknown.
    double masterClock() const;
    double audioMinusMaster() const;
    // Reports the stored value of the preferred known clock.
    void reportPosition() const;
    // Sets the external clock to a time seek's target (or to unknown after a byte seek) and
    // reports it.
    void resetExternalAfterSeek(int seekFlags, int64_t target);
    // The clocks follow the user's pause, which the controller holds: they stand still at the
    // values they show, and go on from them.
    void pauseClocks();
    // A read-pause result of AVERROR(ENOSYS) means the input could not pause, so the video clock
    // goes on from the value it held.
    void resumeClocks(int readPauseResult);
    bool clocksPaused() const { return externalClock.isPaused(); }
    // A picture with this pts went on screen; the external clock follows and the position is
    // reported.
    void updateVideoClock(double pts, int serial);
    // The audio being heard at `time` (seconds on the av_gettime clock) is at `pts`; the external
    // clock follows and the position is reported.
    void updateAudioClock(double pts, int serial, double time);

    // Video at creation and never changed.
    const SyncMaster syncType = SyncMaster::Video;
    // Pictures prefers the video clock in position reports, anything else the audio clock.
    const DisplayMode reportPreference;
    MediaClock audioClock;
    MediaClock videoClock;
    MediaClock externalClock;
    const int audioStreamIndex;
    const int subtitleStreamIndex;
    const int videoStreamIndex;
    // The video stream's pictures move: it is no single cover picture.
    const bool movingPictures;
    // Seconds: the input's start time, 0 when the input gives none.
    const double startTime;

    // The time (seconds) at the end of the last decoded audio frame, NaN when that frame had no
    // timestamp, and its packet's serial; both written and read on the audio thread only.
    double audioTime = 0.0;
    int audioTimeSerial = -1;
    // Bytes decoded but not yet handed to the device; written by the audio callback.
    std::atomic<int> audioWriteBufferSize{0};
    SampleRing sampleRing;
    // Not owned: set by the audio output while it holds an averager.
    std::atomic<DriftAverager*> averager{nullptr};
    // Not owned: set by the video output while it holds a picture pipeline.
    std::atomic<FrameTiming*> frameTiming{nullptr};
    // Called from the refresh thread when a picture pipeline draws its first picture; set before
    // playback starts, by the player, whose owner may hold back work that would compete with
    // decoding that picture.
    std::function<void()> firstPictureShown;

private:
    SyncState(const PlaybackState& state, PositionCallback callback, void* userData);
    const MediaClock& clockOf(SyncMaster master) const;
    void setClocksPaused(bool paused);
    void report(double position) const;

    const PositionCallback positionCallback_;
    void* const userData_;
};

}  // namespace movira
