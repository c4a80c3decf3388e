#pragma once

#include <string>
#include <string_view>

namespace movira::platform {

// Stands for a named mutex used as a marker of a running instance: an exclusive flock on a file
// of the user's own runtime folder, named after the mutex. The kernel releases it when the
// holding process ends in any way, SIGKILL included. Child processes do not inherit it.
class InstanceLock {
public:
    enum class State {
        Acquired,       // this object holds the lock
        HeldElsewhere,  // another holder has it (another process, or another object here)
        Unavailable,    // no lock file could be made
    };

    // Tries once, without waiting.
    explicit InstanceLock(std::string_view name);
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }

    // The file that stands for the lock of this name; empty when the runtime folder is unusable.
    static std::string lockFilePath(std::string_view name);

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};

}  // namespace movira::platform
