/*
 * Starts a program with posix_spawn and keeps its pid together with its wait status. An empty
 * status_ means that the child has not been reaped, and running(), poll, wait, kill and the
 * destructor all go by that. Once status_ is set, the pid is neither signalled nor waited for
 * again.
 */
#include "tools/preview_host/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace movira::host {

namespace {

// Ties init and destroy of the spawn actions to a scope, so each return of start releases them.
// Copying is off because a copy would be destroyed a second time.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// The child starts with no signal blocked, whatever the host blocks for itself.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        // The signal mask set above is ignored unless this flag is given.
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

}  // namespace

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments, std::string& error,
                                                bool silenceOutput)
{
    if (arguments.empty()) {
        error = "nothing to start";
        return std::nullopt;
    }
    // The pointers borrow the strings in arguments, which outlive the call. posix_spawn takes
    // char* by its C signature, hence the const_cast, and needs the closing null.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    SpawnActions actions;
    if (silenceOutput)
        posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    SpawnAttributes attributes;
    pid_t pid = -1;
    // posix_spawn returns the error number and does not report through errno. argv[0] is used as a
    // path as it stands, without a search in PATH.
    int result = posix_spawn(&pid, argv[0], actions.get(), attributes.get(), argv.data(), environ);
    if (result != 0) {
        error = arguments[0] + ": " + std::strerror(result);
        return std::nullopt;
    }
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_), status_(other.status_)
{
    // The emptied object gets a status as well as pid -1: with an empty status_ it would count as
    // running, and a wait on it would ask waitpid for any child.
    other.pid_ = -1;
    other.status_ = 0;
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && running())
        kill();
}

std::optional<int> ChildProcess::poll()
{
    if (running()) {
        int status = 0;
        pid_t ended = waitpid(pid_, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so its real status cannot be had.
        // 0 is recorded in its place so that running() turns false.
        if (ended == pid_ || (ended < 0 && errno == ECHILD))
            status_ = ended == pid_ ? status : 0;
    }
    return status_;
}

// Blocks until the child has ended. A wait interrupted by a signal (EINTR) leaves status_ empty
// and the loop goes round again; any other failure records 0, which ends the loop.
int ChildProcess::wait()
{
    while (running()) {
        int status = 0;
        pid_t ended = waitpid(pid_, &status, 0);
        if (ended == pid_)
            status_ = status;
        else if (ended < 0 && errno != EINTR)
            status_ = 0;
    }
    return *status_;
}

// An ended child keeps its pid until it is reaped, so a signal sent while status_ is empty does
// not reach a stranger. The wait afterwards reaps the child; for one already reaped it returns at
// once.
void ChildProcess::kill()
{
    if (running())
        ::kill(pid_, SIGKILL);
    wait();
}

// Takes the raw status from waitpid, not an exit code: on Linux an exit with code 1 arrives as
// 256.
std::string describeWaitStatus(int status)
{
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace movira::host
