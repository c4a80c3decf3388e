#pragma once

#include "engine/core/av_headers.h"

#include <atomic>
#include <climits>

namespace movira {

class SyncState;

// The timing record of the picture pipeline. The video decoder restarts it on a flush, the refresh
// advances it per picture shown, and the reader asks it for one picture when it seeks while paused.
struct FrameTiming {
    // "No picture shown yet" for lastPts.
    static constexpr double NoPts = static_cast<double>(AV_NOPTS_VALUE);

    explicit FrameTiming(double maxDuration) : maxFrameDuration(maxDuration) {}
    FrameTiming(const FrameTiming&) = delete;
    FrameTiming& operator=(const FrameTiming&) = delete;

    // Seconds on the av_gettime clock at which the current picture became due.
    std::atomic<double> frameTimer{0.0};
    // A picture-to-picture difference (seconds) above this is not believed.
    const double maxFrameDuration;
    // "No step asked for" for stepSerial.
    static constexpr int NoStep = INT_MIN;
    // Show one picture while paused (after a paused seek): the serial of the sought position's
    // pictures, raised by the reader. Only the refresh that drew a picture of that serial (or a later
    // one) lowers it, and only if it still holds that request, so that a refresh already under way
    // when the reader raised a step cannot lose it.
    std::atomic<int> stepSerial{NoStep};
    // The pts of the last picture shown.
    std::atomic<double> lastPts{0.0};
    // The last plausible picture-to-picture difference, seconds.
    std::atomic<double> lastDuration{0.0};
    // The first picture since the start or a seek is shown and the pacing waits for pictures
    // decoded ahead; the refresh's own.
    bool holdingFirst = false;
    // The first picture since the start or a seek waits, its clock standing, until the sound has
    // begun or until soundWaitEnds, and is then drawn at drawHeldAt (seconds on the av_gettime
    // clock; 0 for none); the refresh's own.
    bool waitingForSound = false;
    double soundWaitEnds = 0.0;
    double drawHeldAt = 0.0;
    // Pictures drawn, the serial of the last one, and how many were drawn more than half a frame
    // after they were due; written by the refresh, read by whoever watches the pace.
    std::atomic<int> drawnCount{0};
    std::atomic<int> drawnSerial{-1};
    std::atomic<int> lateCount{0};
    bool stepPending() const { return stepSerial.load() != NoStep; }
    void requestStep(int serial) { stepSerial = serial; }
    // A picture of `serial` was drawn: lowers a step it answers.
    void stepShown(int serial)
    {
        int wanted = stepSerial.load();
        while (wanted != NoStep && serial >= wanted && !stepSerial.compare_exchange_weak(wanted, NoStep)) {
        }
    }

    // Not owned; its frameTiming link points back here while both exist.
    std::atomic<SyncState*> syncState{nullptr};
};

}  // namespace movira
