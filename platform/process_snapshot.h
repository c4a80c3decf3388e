#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace movira::platform {

struct ProcessEntry {
    pid_t pid = 0;
    std::string imageName;       // the bare file name of the process's executable
    bool ownedByCaller = false;  // runs under the calling process's user (effective user id)
};

// Stands for CreateToolhelp32Snapshot with Process32First/Next: every running process of the
// system (ended ones that wait to be collected are left out) in ascending id order, from /proc. The image name is the
// base name of /proc/<pid>/exe, or the kernel's short name when the executable cannot be read (processes of other
// users). Nothing when /proc cannot be read.
std::optional<std::vector<ProcessEntry>> processSnapshot();

// Stands for QueryFullProcessImageName: the path of the process's executable, empty when it
// cannot be read.
std::string executableOfProcess(pid_t pid);

// Stands for th32ParentProcessID of the calling process's snapshot entry: the process that
// started this one (while it runs; afterwards the one this process was handed to).
pid_t parentProcess();

// Stands for OpenProcess(PROCESS_TERMINATE) with TerminateProcess(exit code 0); see
// ProcessHandle::terminate. False when the process could not be opened or signalled.
bool terminateProcess(pid_t pid);

}  // namespace movira::platform
