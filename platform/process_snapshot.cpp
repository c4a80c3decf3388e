/*
 * Reads facts about processes from /proc and ends a process by id. processSnapshot walks the
 * numeric folders, drops ended processes and fills each entry from separate reads. A process can
 * vanish between two of those reads; the helpers then give an empty name or false, and the
 * snapshot goes on.
 */
#include "platform/process_snapshot.h"

#include "platform/process_handle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace movira::platform {

namespace {

std::optional<pid_t> pidOf(const std::string& folderName)
{
    pid_t pid = 0;
    auto [end, error] = std::from_chars(folderName.data(), folderName.data() + folderName.size(), pid);
    // The whole folder name must be one positive number: "1234" gives 1234, "self" does not parse,
    // and "12ab" stops before its end.
    if (error != std::errc{} || end != folderName.data() + folderName.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

std::string imageNameOf(pid_t pid)
{
    if (std::string exe = executableOfProcess(pid); !exe.empty())
        return std::filesystem::path(exe).filename().string();
    // The kernel cuts this name to 15 characters, so a long one can differ from the file name of
    // the executable.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// An ended process whose parent has not collected it yet is no longer running.
bool hasEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto nameEnd = line.rfind(')');  // the name in parentheses may hold blanks and ')'
    // In "7 (a) b) S 1" the last ')' is followed by a blank and then the state, hence the offset
    // of two. The empty line left by a vanished process has no ')' and counts as ended.
    if (nameEnd == std::string::npos || nameEnd + 2 >= line.size())
        return true;
    char state = line[nameEnd + 2];
    return state == 'Z' || state == 'X';
}

// The owner of /proc/<pid> is normally the effective user of the process, so one stat answers the
// question without parsing a file.
bool isOwnedByCaller(pid_t pid)
{
    struct stat folder {};
    return stat(("/proc/" + std::to_string(pid)).c_str(), &folder) == 0 && folder.st_uid == geteuid();
}

}  // namespace

std::string executableOfProcess(pid_t pid)
{
    std::error_code error;
    std::string exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
    if (error)
        return {};
    // The kernel marks an executable that was replaced or removed since the start.
    constexpr std::string_view Deleted = " (deleted)";
    if (exe.ends_with(Deleted))
        exe.resize(exe.size() - Deleted.size());
    return exe;
}

std::optional<std::vector<ProcessEntry>> processSnapshot()
{
    std::error_code error;
    std::filesystem::directory_iterator folder("/proc", error);
    if (error)
        return std::nullopt;
    std::vector<ProcessEntry> processes;
    for (const auto& entry : folder) {
        auto pid = pidOf(entry.path().filename().string());
        if (pid && !hasEnded(*pid))
            processes.push_back({*pid, imageNameOf(*pid), isOwnedByCaller(*pid)});
    }
    // A directory iterator promises no order, so the ascending ids come from this sort.
    std::sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return processes;
}

pid_t parentProcess()
{
    return getppid();
}

bool terminateProcess(pid_t pid)
{
    auto handle = ProcessHandle::open(pid);
    return handle && handle->terminate();
}

}  // namespace movira::platform
