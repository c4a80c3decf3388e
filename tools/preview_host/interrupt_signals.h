#pragma once

namespace movira::host {

// SIGINT, SIGTERM and SIGHUP taken as readable events instead of ending the host at once, so
// that an interrupted host still ends its player and removes its temporary files. Processes the
// host starts get the default signal handling back (see child_process.h).
class InterruptSignals {
public:
    InterruptSignals();
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

    // Readable once a signal has come; -1 when the signals could not be redirected.
    int fd() const { return fd_; }
    // The signal that came, or 0.
    int take();

private:
    int fd_ = -1;
};

}  // namespace movira::host
