/*
 * Polls the player's video clock on a background thread and appends each changed time to a list
 * that other threads read under the mutex. The thread starts in the constructor and is joined in
 * the destructor, so the player must outlive the watch.
 */
#include "tools/clock_watch/video_clock_watch.h"

#include <chrono>
#include <cmath>

namespace movira::watch {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// thread_ is declared last, so the mutex, the list and the stop flag exist before watch() can
// touch them.
VideoClockWatch::VideoClockWatch(const PlayerController& player) : player_(player), thread_([this] { watch(); }) {}

VideoClockWatch::~VideoClockWatch()
{
    stop_ = true;
    thread_.join();
}

std::vector<ShownPicture> VideoClockWatch::shown() const
{
    std::lock_guard lock(mutex_);
    return shown_;
}

size_t VideoClockWatch::count() const
{
    std::lock_guard lock(mutex_);
    return shown_.size();
}

void VideoClockWatch::watch()
{
    // NaN differs from every number, so the first valid time is noted whatever it is.
    double last = NAN;
    while (!stop_) {
        const double pts = player_.readings().videoClockPts;
        // An unset clock reads NaN and would pass the second test at each look, hence the explicit
        // check.
        if (!std::isnan(pts) && pts != last) {
            std::lock_guard lock(mutex_);
            shown_.push_back({pts, steadySeconds()});
            last = pts;
        }
        // The look's own pace: a picture stays on screen for tens of milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace movira::watch
