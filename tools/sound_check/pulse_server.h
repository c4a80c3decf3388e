#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace movira::test {

// A private PulseAudio server for one test, as a Debian desktop runs one per user: its own runtime
// folder, home and socket, a null sink named SinkName at 48 kHz stereo, no autospawn, ended by its
// pid (or by the kernel, should the thread that started it end first). While the object lives, this process's sound
// clients (SDL's pulse driver, pactl, parec) are pointed at it through PULSE_SERVER and a client configuration of its
// own.
class PulseServer {
public:
    static constexpr const char* SinkName = "movira_sink";
    static constexpr int SampleRate = 48000;

    // Makes the folders and points the clients at the socket; starts the server when `start`.
    explicit PulseServer(bool start = true);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts the server and waits until it answers; false (reason in error()) when it does not.
    bool start();
    // Ends the server (SIGTERM, then SIGKILL) and waits for it.
    void stop();
    bool running() const { return pid_ > 0; }
    const std::string& error() const { return error_; }

    // pactl against this server; true when it succeeded.
    bool pactl(const std::vector<std::string>& arguments) const;
    bool suspendSink(bool suspend) const;
    // Unloads the null sink's module, as when a sound card goes away, and loads it again.
    bool removeSink();
    bool addSink();

    // The environment a client of this server needs, as NAME=value texts.
    std::vector<std::string> clientEnvironment() const;

private:
    bool waitUntilAnswering();

    std::filesystem::path folder_;
    std::filesystem::path socket_;
    pid_t pid_ = -1;
    std::string error_;
};

// Runs a program with the given arguments (searched in PATH) and this process's environment and
// waits for it; its exit status, or -1 when it could not be started.
int runProgram(const std::vector<std::string>& arguments, bool quiet = true);

}  // namespace movira::test
