#include "bench/process_memory.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace movira::bench {

std::optional<double> residentPeakMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return std::nullopt;
}

std::optional<double> processCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The command name in parentheses may hold blanks: the fields are counted after its end.
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    // Fields 3 to 15 of stat; user time is the 14th, system time the 15th.
    for (int number = 3; number <= 15 && fields >> field; ++number)
        if (number >= 14)
            ticks += std::stod(field);
    if (!fields)
        return std::nullopt;
    return ticks / double(sysconf(_SC_CLK_TCK));
}

std::map<std::string, long> threadWakeups()
{
    std::map<std::string, long> wakeups;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return wakeups;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::ifstream comm(task + "/comm");
        std::getline(comm, name);
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                wakeups[name] += std::stol(line.substr(24));
    }
    closedir(tasks);
    return wakeups;
}

void resetResidentPeak()
{
    // What an earlier measurement freed goes back to the system first.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace movira::bench
