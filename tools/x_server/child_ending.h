#pragma once

#include <sys/types.h>

#include <chrono>

namespace movira {

// Ends a child process that is asked to stop politely: SIGTERM, then up to `grace` for it to exit,
// then SIGKILL; the child is reaped either way, so that ending a helper never hangs its parent.
// False when the polite signal was not enough. Its wait status goes to `status` when one is given.
bool endChildProcess(pid_t pid, std::chrono::milliseconds grace, int* status = nullptr);

}  // namespace movira
