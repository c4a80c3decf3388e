#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;

namespace movira::test {

// Watches one row of a window as the X server shows it, on a connection and thread of its own,
// and notes when it turns bright: the moments (steady clock, seconds) between the last reading
// that was dark and the first that was bright.
class FlashWatch {
public:
    struct Flash {
        double notBefore;  // the last dark reading
        double notAfter;   // the first bright reading
        double middle() const { return (notBefore + notAfter) / 2; }
        double uncertainty() const { return notAfter - notBefore; }
    };

    // `window` is the X11 id of the window.
    FlashWatch(const std::string& displayName, unsigned long window, int row, int width);
    ~FlashWatch();
    FlashWatch(const FlashWatch&) = delete;
    FlashWatch& operator=(const FlashWatch&) = delete;

    bool watching() const { return display_ != nullptr; }
    std::vector<Flash> flashes() const;

private:
    void run();
    bool bright();

    _XDisplay* display_;
    unsigned long window_;
    int row_;
    int width_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Flash> flashes_;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace movira::test
