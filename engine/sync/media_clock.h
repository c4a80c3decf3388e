#pragma once

#include <atomic>
#include <limits>
#include <mutex>

namespace movira {

inline constexpr double UnknownTime = std::numeric_limits<double>::quiet_NaN();

// Two clocks further apart than this (seconds) are not trusted to describe the same moment.
inline constexpr double NoSyncThreshold = 10.0;

// Now on the av_gettime clock, in seconds.
double secondsNow();

// A playback clock: the time (seconds) of the audio being heard, the picture on screen, or a free
// running reference. It belongs to the serial of the queue it is fed from and reads as unknown (NaN)
// once that queue has moved on to a new serial. Each clock is updated as one unit under its own
// lock, since the audio thread, the refresh thread and the worker all set clocks.
class MediaClock {
public:
    // `queueSerial` is the serial of the packet queue whose packets the clock times; a clock without
    // one (the external clock) is its own reference and never goes stale.
    explicit MediaClock(const std::atomic<int>* queueSerial = nullptr);
    MediaClock(const MediaClock&) = delete;
    MediaClock& operator=(const MediaClock&) = delete;

    // The running value in seconds, the stored value while paused, NaN when unknown or stale.
    double read() const;
    // Records that the clock showed `pts` at `time` (seconds on the av_gettime clock).
    void setAt(double pts, int serial, double time);
    void set(double pts, int serial);
    // Takes over the slave's value and serial when this clock is unknown or drifted too far from it.
    void followSlave(const MediaClock& slave);

    void setPaused(bool paused);
    bool isPaused() const;
    // The value stored by the last update, not extrapolated; NaN when never set.
    double pts() const;
    // The same, but NaN once the clock is stale: a value of an earlier serial describes a position
    // that playback has left (before a seek or a replay) and must not be reported.
    double currentPts() const;
    // pts minus the time of the last update.
    double drift() const;
    int serial() const;

private:
    // The clocks always run at normal speed.
    static constexpr double Speed = 1.0;

    struct Reading {
        double value;
        int serial;
    };
    Reading readWithSerial() const;

    mutable std::mutex mutex_;
    double pts_ = UnknownTime;
    double drift_ = UnknownTime;
    double lastUpdated_ = 0.0;
    int serial_ = -1;
    bool paused_ = false;
    const std::atomic<int>* queueSerial_;
};

}  // namespace movira
