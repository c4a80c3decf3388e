/*
 * Runs a throwaway sound server as a child process and steers it through pactl. The constructor
 * makes the folders and sets the client variables first, because pactl inherits this process's
 * environment and finds the server only through them. start() then spawns the server and polls
 * until it responds; stop() ends it and clears the socket, so the two can alternate on one object.
 * A positive pid_ stands for a child not yet reaped, and both places that reap it put back -1.
 */
#include "tools/sound_check/pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tools/x_server/child_ending.h"

extern char** environ;

namespace movira::test {

namespace {

constexpr std::chrono::seconds StartTimeout{20};
constexpr std::chrono::milliseconds EndGrace{5000};

// Shared by the server's command line and addSink(), so that a sink loaded again has the same name
// and format: "sink_name=movira_sink rate=48000 channels=2".
std::string nullSinkArguments()
{
    return std::string("sink_name=") + PulseServer::SinkName + " rate=" + std::to_string(PulseServer::SampleRate) +
           " channels=2";
}

pid_t spawn(const std::vector<std::string>& arguments, char** environment, bool quiet)
{
    // The pointers borrow the texts in `arguments`, which must stay put until the program has been
    // spawned.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp reports failure as a positive error number, so any nonzero result is turned
    // into the -1 that callers test for.
    return failed == 0 ? pid : -1;
}

// The server, quiet, ended by the kernel when the thread that started it goes: a test ended by its
// time limit leaves no server behind.
pid_t spawnServer(const std::vector<std::string>& arguments, char** environment)
{
    // Built before the fork: in a process with several threads the child may make only
    // async-signal-safe calls until it execs, and allocating memory is not one of them.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // The parent leaves here, with the child's pid or with fork's own -1.
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died between fork and prctl sends no signal any more; the changed parent pid
    // gives that case away.
    if (getppid() != parent)
        _exit(1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvpe(argv[0], argv.data(), environment);
    // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers the child
    // copied from its parent.
    _exit(127);
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments, bool quiet)
{
    const pid_t pid = spawn(arguments, environ, quiet);
    if (pid < 0)
        return -1;
    int status = 0;
    // A signal handled during the wait interrupts it without the program having ended, so the wait
    // is taken up again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by a signal has no exit status and gives -1, so it cannot pass for a
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PulseServer::PulseServer(bool start)
{
    char folder[] = "/tmp/movira-pulse-XXXXXX";
    if (!mkdtemp(folder)) {
        error_ = "cannot make a runtime folder";
        return;
    }
    folder_ = folder;
    for (const char* name : {"runtime", "home", "xdg"})
        std::filesystem::create_directory(folder_ / name);
    socket_ = folder_ / "native";
    std::ofstream(folder_ / "client.conf") << "autospawn = no\n";
    // Split at the first '=': "PULSE_SERVER=unix:..." gives a name of 12 characters, and any later
    // '=' stays in the value.
    for (const std::string& setting : clientEnvironment()) {
        const auto equals = setting.find('=');
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    if (start)
        this->start();
}

PulseServer::~PulseServer()
{
    // The server goes before its folder, which holds its socket and runtime files.
    stop();
    unsetenv("PULSE_SERVER");
    unsetenv("PULSE_CLIENTCONFIG");
    std::error_code ignored;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> PulseServer::clientEnvironment() const
{
    return {"PULSE_SERVER=unix:" + socket_.string(), "PULSE_CLIENTCONFIG=" + (folder_ / "client.conf").string()};
}

bool PulseServer::start()
{
    if (running())
        return true;
    // No folder means that the constructor failed and has already set error_.
    if (folder_.empty())
        return false;
    // The server's own folders, so that it neither finds nor disturbs the user's.
    std::vector<std::string> settings = {"XDG_RUNTIME_DIR=" + (folder_ / "xdg").string(),
                                         "HOME=" + (folder_ / "home").string(),
                                         "PULSE_RUNTIME_PATH=" + (folder_ / "runtime").string(),
                                         "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin")};
    // These point into `settings`, which has to outlive the spawn and must not grow from here on.
    std::vector<char*> environment;
    for (std::string& setting : settings)
        environment.push_back(setting.data());
    environment.push_back(nullptr);
    std::filesystem::permissions(folder_ / "xdg", std::filesystem::perms::owner_all);
    // -n skips the default startup script, so the two modules given with -L are what gets loaded;
    // an idle time of -1 keeps the server up while no client is connected.
    pid_ = spawnServer({"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--realtime=no", "--high-priority=no", "--log-target=stderr", "--log-level=error", "-L",
                        "module-null-sink " + nullSinkArguments(), "-L",
                        "module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string()},
                       environment.data());
    if (pid_ < 0) {
        error_ = "cannot start pulseaudio";
        return false;
    }
    if (!waitUntilAnswering()) {
        error_ = "pulseaudio did not answer on " + socket_.string();
        stop();
        return false;
    }
    return true;
}

bool PulseServer::waitUntilAnswering()
{
    const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A server that has already exited is reaped here, which ends the wait early. Its pid may
        // be reused from then on, so it is forgotten before stop() could signal it.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        // The cheap look for the socket file spares launching pactl too early; only an answered
        // request proves that the server is ready.
        if (std::filesystem::exists(socket_) && pactl({"info"}))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void PulseServer::stop()
{
    if (pid_ > 0)
        endChildProcess(pid_, EndGrace);
    pid_ = -1;
    std::error_code ignored;
    // A socket left behind would satisfy the exists() check of the next start() before the new
    // server listens.
    std::filesystem::remove(socket_, ignored);
}

bool PulseServer::pactl(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command = {"pactl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command) == 0;
}

bool PulseServer::suspendSink(bool suspend) const
{
    return pactl({"suspend-sink", SinkName, suspend ? "1" : "0"});
}

bool PulseServer::removeSink()
{
    // Unloaded by module name, so no module index has to be remembered from loading.
    return pactl({"unload-module", "module-null-sink"});
}

bool PulseServer::addSink()
{
    return pactl({"load-module", "module-null-sink", nullSinkArguments()});
}

}  // namespace movira::test
