#pragma once

namespace movira {

namespace toolkit {
class Control;
}  // namespace toolkit

// Turns the loading page's ring for as long as it exists, one step at a time on the window
// thread's timer, so the page shows that the window is alive while it waits for the host's start
// and while the file opens.
class LoadingRing {
public:
    explicit LoadingRing(toolkit::Control& ring);
    // Stops the turning and leaves the ring upright.
    ~LoadingRing();
    LoadingRing(const LoadingRing&) = delete;
    LoadingRing& operator=(const LoadingRing&) = delete;

private:
    void turn();

    toolkit::Control& ring_;
    int step_ = 0;
    int timer_ = 0;
};

}  // namespace movira
