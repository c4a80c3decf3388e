#pragma once

// Whether a process has come to rest: every one of its threads sleeps in the kernel at one moment,
// so whatever it could do without being woken, it has done. Read from /proc, for a test that
// waits on a process of its own or on one it started.
#include <filesystem>
#include <fstream>
#include <string>

namespace movira::test {

// The state the kernel gives a thread in its stat file ('R' running, 'S' asleep, ...); '?' when the
// thread is gone.
inline char threadState(const std::filesystem::path& taskFolder)
{
    std::ifstream stat(taskFolder / "stat");
    std::string line;
    std::getline(stat, line);
    // "tid (name) state ...": the name may hold blanks and brackets; the state follows the last ')'.
    const auto nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '?';
}

// Whether every thread of `process` ("self" or a pid) but the one named `except` sleeps now. False
// for a process that is gone.
inline bool threadsAllAsleep(const std::string& process, const std::string& except = {})
{
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator("/proc/" + process + "/task", error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (entry->path().filename() != except && threadState(entry->path()) != 'S')
            return false;
    }
    return !error;
}

}  // namespace movira::test
