#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>

// What the process holds right now, read from /proc: for the tests and benchmarks that check that a
// long session gives back what it takes.
namespace movira::census {

inline int countEntries(const char* folder)
{
    std::error_code error;
    int count = 0;
    for (auto entry = std::filesystem::directory_iterator(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
        ++count;
    return count;
}

// Open file descriptors (the one that reads the folder included).
inline int openDescriptors()
{
    return countEntries("/proc/self/fd");
}

// Threads of this process now.
inline int threadCount()
{
    return countEntries("/proc/self/task");
}

inline double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace movira::census
