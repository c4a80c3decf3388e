#include "tests/support/thread_stacks.h"

#include <cstdio>

namespace movira::test {

std::string threadStacks(pid_t pid)
{
    // gdb never looks for debug information on the network here, and gives up on a process it
    // cannot stop within the time.
    const std::string command = "timeout 60 gdb -nx -batch -iex 'set debuginfod enabled off' -p " +
                                std::to_string(pid) + " -ex 'thread apply all bt' 2>&1";
    FILE* gdb = popen(command.c_str(), "r");
    if (!gdb)
        return "gdb could not be started";
    std::string stacks;
    char chunk[4096];
    while (std::size_t read = std::fread(chunk, 1, sizeof chunk, gdb))
        stacks.append(chunk, read);
    pclose(gdb);
    return stacks;
}

}  // namespace movira::test
