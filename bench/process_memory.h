#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

namespace movira::bench {

// The peak resident memory (VmHWM) of a running process, MiB; nothing when it cannot be read.
std::optional<double> residentPeakMiB(pid_t pid);
// CPU seconds (user and system) a running process has used so far; nothing when unreadable.
std::optional<double> processCpuSeconds(pid_t pid);
// Voluntary context switches of each running thread of the calling process so far, summed by
// thread name (threads without a name of their own carry the process's).
std::map<std::string, long> threadWakeups();
// Starts the calling process's peak resident memory again from what it holds now, so that each of
// several measurements in one process has a peak of its own.
void resetResidentPeak();

}  // namespace movira::bench
