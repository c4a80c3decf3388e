#pragma once

#include <sys/types.h>

#include <optional>

namespace movira::bench {

// The peak resident memory (VmHWM) of a running process, MiB; nothing when it cannot be read.
std::optional<double> residentPeakMiB(pid_t pid);
// CPU seconds (user and system) a running process has used so far; nothing when unreadable.
std::optional<double> processCpuSeconds(pid_t pid);
// Starts the calling process's peak resident memory again from what it holds now, so that each of
// several measurements in one process has a peak of its own.
void resetResidentPeak();

}  // namespace movira::bench
