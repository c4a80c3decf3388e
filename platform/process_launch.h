#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace movira::platform {

enum class ProcessPriority { Normal, Idle };

// Stands for ShellExecute(Ex) of a hidden helper process, without any shell: runs arguments[0]
// (looked up in PATH) with exactly these arguments, standard streams on /dev/null. Not waited
// for; a thread of ours reaps it when it ends, so it never stays a zombie. An Idle process gets
// the lowest scheduling priority. The process id, or nothing when it could not be started.
std::optional<pid_t> startProcess(const std::vector<std::string>& arguments,
                                  ProcessPriority priority = ProcessPriority::Normal);

}  // namespace movira::platform
