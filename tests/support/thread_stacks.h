#pragma once

#include <sys/types.h>

#include <string>

namespace movira::test {

// The call stacks of every thread of a process of this user's (this one too), as gdb reads them by
// attaching for a moment (the process goes on afterwards); gdb's complaint when it could not.
std::string threadStacks(pid_t pid);

}  // namespace movira::test
