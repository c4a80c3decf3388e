#include "tests/support/thread_stacks.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace movira::test {

std::string threadStacks(pid_t pid)
{
    // gdb writes to a file, not a pipe: a process asking for its own stacks is stopped while gdb
    // prints them, and could not empty a full pipe.
    std::string file = (std::filesystem::temp_directory_path() / "movira-stacks-XXXXXX").string();
    const int descriptor = mkstemp(file.data());
    if (descriptor < 0)
        return "no file for gdb's output";
    close(descriptor);
    // gdb never looks for debug information on the network here, and gives up on a process it
    // cannot stop within the time.
    const std::string command = "timeout 60 gdb -nx -batch -iex 'set debuginfod enabled off' -p " +
                                std::to_string(pid) + " -ex 'thread apply all bt' >" + file + " 2>&1";
    const int status = std::system(command.c_str());
    std::ostringstream stacks;
    stacks << std::ifstream(file).rdbuf();
    std::filesystem::remove(file);
    if (status != 0 && stacks.str().empty())
        return "gdb could not be started";
    return stacks.str();
}

}  // namespace movira::test
