#pragma once

#include <sys/resource.h>

#include <cstdlib>

#include <chrono>

namespace movira::bench {

// CPU seconds (user and system) used so far, and how often the threads went to sleep to be
// woken later (voluntary context switches).
struct ProcessUsage {
    double cpuSeconds;
    long voluntarySwitches;
};

inline ProcessUsage usageOf(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return {usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6,
            usage.ru_nvcsw};
}

// The whole process, ended threads included.
inline ProcessUsage processUsage()
{
    return usageOf(RUSAGE_SELF);
}

// The calling thread.
inline ProcessUsage threadUsage()
{
    return usageOf(RUSAGE_THREAD);
}

inline double cpuSeconds()
{
    return processUsage().cpuSeconds;
}

inline double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

inline double wallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The machine is shared: the load average over the last minute says how much others took meanwhile.
inline double loadAverage()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace movira::bench
