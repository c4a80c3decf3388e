/*
 * Starts a helper program with posix_spawnp and leaves it to run on its own. startProcess builds
 * the argument array, spawns the child with the stream redirections held by SpawnSetup, lowers its
 * priority if asked, and last hands its id to a detached thread that collects the exit status.
 * That order matters: a child that ends early normally keeps its id until it is waited for, so
 * setpriority cannot reach an unrelated process.
 */
#include "platform/process_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace movira::platform {

namespace {

constexpr int LowestPriority = 19;

class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions_);
        for (int fd : {0, 1, 2})
            posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_RDWR, 0);
    }
    ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

void reapWhenEnded(pid_t pid)
{
    try {
        std::thread([pid] {
            int status = 0;
            // A signal can interrupt the wait with EINTR, which only means to wait again; any
            // other failure ends the thread.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the process stays a zombie until ours ends, which is harmless.
    }
}

}  // namespace

std::optional<pid_t> startProcess(const std::vector<std::string>& arguments, ProcessPriority priority)
{
    if (arguments.empty() || arguments.front().empty())
        return std::nullopt;
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The spawn call finds the end of the array by this null. The other pointers borrow from
    // arguments, which outlives the call.
    argv.push_back(nullptr);

    SpawnSetup setup;
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], setup.actions(), nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    // Like SetPriorityClass after the start: a process that already ended is no error.
    if (priority == ProcessPriority::Idle)
        setpriority(PRIO_PROCESS, static_cast<id_t>(pid), LowestPriority);
    reapWhenEnded(pid);
    return pid;
}

}  // namespace movira::platform
