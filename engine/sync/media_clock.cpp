/*
 * Keeps a playback time that runs on between updates. An update stores the pts and its distance
 * from the system clock, and a read adds the present time to that distance. Each access to the
 * stored values takes the clock's lock, and a serial that differs from the linked queue's turns
 * the reading into NaN.
 */
#include "engine/sync/media_clock.h"

#include "engine/core/av_headers.h"
#include "engine/core/media_time.h"

#include <cmath>

namespace movira {

double secondsNow()
{
    return microsecondsToSeconds(av_gettime());
}

MediaClock::MediaClock(const std::atomic<int>* queueSerial) : queueSerial_(queueSerial)
{
    setAt(UnknownTime, -1, secondsNow());
}

MediaClock::Reading MediaClock::readWithSerial() const
{
    std::lock_guard lock(mutex_);
    const int linkedSerial = queueSerial_ ? queueSerial_->load() : serial_;
    if (linkedSerial != serial_)
        return {UnknownTime, serial_};
    if (paused_)
        return {pts_, serial_};
    const double now = secondsNow();
    // With Speed at 1.0 the last term is zero: pts 5 set at time 100 gives a drift of -95, and a
    // read at 102 returns 7.
    return {drift_ + now - (now - lastUpdated_) * (1.0 - Speed), serial_};
}

double MediaClock::read() const
{
    return readWithSerial().value;
}

void MediaClock::setAt(double pts, int serial, double time)
{
    std::lock_guard lock(mutex_);
    pts_ = pts;
    lastUpdated_ = time;
    drift_ = pts - time;
    serial_ = serial;
}

void MediaClock::set(double pts, int serial)
{
    setAt(pts, serial, secondsNow());
}

void MediaClock::followSlave(const MediaClock& slave)
{
    const double own = read();
    const Reading followed = slave.readWithSerial();
    // An unknown slave is never copied. With own = 12, a slave at 30 is taken over, while one at
    // 20 is within the threshold and leaves this clock running.
    if (!std::isnan(followed.value) && (std::isnan(own) || std::fabs(own - followed.value) > NoSyncThreshold))
        set(followed.value, followed.serial);
}

// Only switches the flag. A caller that wants the running value kept must store it with set before
// pausing, and set it again before resuming, or the paused time is added to it.
void MediaClock::setPaused(bool paused)
{
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool MediaClock::isPaused() const
{
    std::lock_guard lock(mutex_);
    return paused_;
}

double MediaClock::pts() const
{
    std::lock_guard lock(mutex_);
    return pts_;
}

double MediaClock::currentPts() const
{
    std::lock_guard lock(mutex_);
    const int linkedSerial = queueSerial_ ? queueSerial_->load() : serial_;
    return linkedSerial == serial_ ? pts_ : UnknownTime;
}

double MediaClock::drift() const
{
    std::lock_guard lock(mutex_);
    return drift_;
}

int MediaClock::serial() const
{
    std::lock_guard lock(mutex_);
    return serial_;
}

}  // namespace movira
