#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/player/player_controller.h"

namespace movira::watch {

// A picture as it went on screen: its time in the file and when the video clock took it.
struct ShownPicture {
    double pts;
    double at;  // seconds on the steady clock
};

// Seconds on the steady clock, the clock ShownPicture::at is read from.
double steadySeconds();

// Watches the video clock, which the refresh sets to each picture it puts on screen, on a thread of
// its own, and notes every new picture with the moment it was seen. A picture that stays on screen
// for less than the watch's look (a millisecond, longer on a busy machine) may go unseen; the
// player's own count of pictures drawn says how many there were.
class VideoClockWatch {
public:
    explicit VideoClockWatch(const PlayerController& player);
    ~VideoClockWatch();
    VideoClockWatch(const VideoClockWatch&) = delete;
    VideoClockWatch& operator=(const VideoClockWatch&) = delete;

    std::vector<ShownPicture> shown() const;
    size_t count() const;

private:
    void watch();

    const PlayerController& player_;
    mutable std::mutex mutex_;
    std::vector<ShownPicture> shown_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace movira::watch
