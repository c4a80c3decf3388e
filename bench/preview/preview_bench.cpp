// Previews the generated 1920x1080 H.264 file end to end, several times, each time under a
// private Xvfb: the preview host starts the real player, and the bench reads the host's event
// lines and the screen. Prints, beside the engine benchmark's figures and a floor measured in the
// same run (the player started with no host window to attach to, which loads everything and
// ends at once):
//   - from the player's launch to its ready message arriving at the host,
//   - from the host's start message to the first picture visible in the video window.
// Prints figures; asserts nothing.
#include "bench/bench_clock.h"
#include "bench/preview/host_process.h"
#include "bench/preview/picture_watch.h"
#include "tools/preview_host/temporary_folder.h"
#include "tools/x_server/private_x_server.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace movira::bench {

namespace {

constexpr const char* BenchFile = "bench_1080p_camera.mp4";
constexpr int DefaultRuns = 7;
// The pause between two read-backs of the video window once the start message went: shorter
// sharpens the first-picture figure but takes CPU from the player on a small machine.
constexpr int DefaultWatchIntervalMs = 5;
// A run that shows no picture in this time is reported as failed, not waited for.
constexpr double RunLimitSeconds = 20;
constexpr double ReadyTargetMs = 300;
constexpr double FirstPictureTargetMs = 120;
constexpr const char* ReadyPrefix = "ready: player window ";

struct Programs {
    std::string engineBench;
    std::string host;
    std::string player;
};

struct Options {
    std::string folder;
    int runs = DefaultRuns;
    int watchIntervalMs = DefaultWatchIntervalMs;
    bool engineBench = true;
};

struct RunFigures {
    std::optional<double> readyMs;  // launch to ready, host's clock
    std::optional<double> firstPictureMs;  // start message to the read-back that saw a picture
    std::optional<double> uncertaintyMs;  // since the last read-back that saw none began
    std::optional<double> watchCpuShare;  // the bench's CPU time while watching, per wall time
    std::string failure;
};

struct Summary {
    double median = NAN;
    double min = NAN;
    double max = NAN;
    size_t count = 0;
};

Summary summarise(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back(), n};
}

// Starts a program without a shell and waits for it; its wait status, or -1 if it did not start.
int runProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

RunFigures measurePreview(const Programs& programs, const std::string& media, int watchIntervalMs)
{
    // Made first so that it outlives the watch's connection and the host.
    PrivateXServer server;
    if (!server.running())
        return {.failure = "no private X server: " + server.error()};
    PictureWatch watch(server.displayName());
    if (!watch.connected())
        return {.failure = "cannot connect to " + server.displayName()};
    std::string error;
    std::optional<HostProcess> host =
        HostProcess::start({programs.host, "--player", programs.player, "--timeout", "30", media}, error);
    if (!host)
        return {.failure = error};

    std::optional<double> launched, ready, startSent, pictureAt, lastBlankCheck, watchStart, watchCpuStart;
    Window player = 0;
    std::string failure;
    const double giveUp = wallSeconds() + RunLimitSeconds;
    while (!pictureAt && failure.empty() && !host->outputEnded() && wallSeconds() < giveUp) {
        const bool watching = startSent && player;
        for (const HostEvent& event : host->read(watching ? 0 : 50)) {
            if (startsWith(event.text, "launched "))
                launched = event.hostSeconds;
            else if (startsWith(event.text, ReadyPrefix)) {
                ready = event.hostSeconds;
                player = std::strtoul(event.text.c_str() + std::strlen(ReadyPrefix), nullptr, 16);
            } else if (startsWith(event.text, "start sent"))
                startSent = event.hostSeconds;
            else if (startsWith(event.text, "player ended") || startsWith(event.text, "result:"))
                failure = "before any picture: " + event.text;
        }
        if (!watching)
            continue;
        const double checkStarted = wallSeconds();
        if (!watchStart) {
            watchStart = checkStarted;
            watchCpuStart = cpuSeconds();
        }
        if (watch.pictureVisible(player))
            pictureAt = wallSeconds();
        else {
            lastBlankCheck = checkStarted;
            usleep(watchIntervalMs * 1000);
        }
    }
    RunFigures figures;
    if (watchStart && wallSeconds() > *watchStart)
        figures.watchCpuShare = (cpuSeconds() - *watchCpuStart) / (wallSeconds() - *watchStart);
    if (launched && ready)
        figures.readyMs = (*ready - *launched) * 1000;
    if (startSent && pictureAt) {
        figures.firstPictureMs = (*pictureAt - (host->hostZero() + *startSent)) * 1000;
        if (lastBlankCheck)
            figures.uncertaintyMs = (*pictureAt - *lastBlankCheck) * 1000;
    } else if (failure.empty() && !ready) {
        failure = "the player never announced itself";
    } else if (failure.empty()) {
        failure = host->outputEnded() ? "the host ended before any picture" : "no picture within the run's time limit";
    }
    figures.failure = failure;
    host->finish();
    return figures;
}

// The cost of starting the player at all: with no host window it loads its libraries and skin,
// finds no host and ends.
std::optional<double> measureStartFloor(const Programs& programs)
{
    PrivateXServer server;
    if (!server.running())
        return std::nullopt;
    const double start = wallSeconds();
    const int status = runProgram({programs.player});
    const double ms = (wallSeconds() - start) * 1000;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
        return std::nullopt;
    return ms;
}

void printSummary(const char* name, const std::vector<double>& values, double targetMs, const char* note)
{
    const Summary s = summarise(values);
    std::printf("%s: median %.1f ms, min %.1f ms, max %.1f ms over %zu runs (target <= %.0f ms)%s\n", name, s.median,
                s.min, s.max, s.count, targetMs, note);
}

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
#ifdef MOVIRA_BENCH_MEDIA_DIR
    options.folder = MOVIRA_BENCH_MEDIA_DIR;
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc) {
            options.runs = std::atoi(argv[++i]);
            if (options.runs < 1)
                return std::nullopt;
        } else if (argument == "--interval" && i + 1 < argc) {
            options.watchIntervalMs = std::atoi(argv[++i]);
            if (options.watchIntervalMs < 0)
                return std::nullopt;
        } else if (argument == "--no-engine-bench")
            options.engineBench = false;
        else if (argument.starts_with("--"))
            return std::nullopt;
        else
            options.folder = argument;
    }
    if (options.folder.empty())
        return std::nullopt;
    return options;
}

}  // namespace

int run(const Options& options, const Programs& programs)
{
    const std::string media = options.folder + "/" + BenchFile;
    // The engine benchmark makes the bench medium when it is missing; its figures come first.
    if (options.engineBench) {
        const int status = runProgram({programs.engineBench, options.folder});
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("engine benchmark failed (wait status %d)\n", status);
        std::printf("\n");
    }
    if (access(media.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "preview_bench: %s is missing (run the engine benchmark once to make it)\n",
                     media.c_str());
        return 1;
    }
    // No sound card is needed: the dummy driver paces itself at about real time.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The player's single-instance lock lives in the runtime folder: a private one keeps a player
    // of another session on this machine from turning ours into a second instance.
    std::string error;
    std::optional<host::TemporaryFolder> runtime = host::TemporaryFolder::create(error);
    if (!runtime) {
        std::fprintf(stderr, "preview_bench: %s\n", error.c_str());
        return 1;
    }
    setenv("XDG_RUNTIME_DIR", runtime->path().c_str(), 1);

    std::printf("Movira preview benchmark: %s through the preview host and %s, %d runs, each under a private "
                "Xvfb, %ld online CPUs\n",
                media.c_str(), programs.player.c_str(), options.runs, sysconf(_SC_NPROCESSORS_ONLN));
    std::vector<double> floors, readies, pictures, watchShares;
    // One player at a time: the player's close path ends every process of its name.
    for (int run = 1; run <= options.runs; ++run) {
        if (std::optional<double> floor = measureStartFloor(programs))
            floors.push_back(*floor);
        const RunFigures figures = measurePreview(programs, media, options.watchIntervalMs);
        if (figures.watchCpuShare)
            watchShares.push_back(*figures.watchCpuShare);
        std::printf("  run %d:", run);
        if (figures.readyMs) {
            readies.push_back(*figures.readyMs);
            std::printf(" ready %.1f ms after launch;", *figures.readyMs);
        }
        if (figures.firstPictureMs) {
            pictures.push_back(*figures.firstPictureMs);
            std::printf(" first picture %.1f ms after the start message", *figures.firstPictureMs);
            if (figures.uncertaintyMs)
                std::printf(" (appeared in the last %.1f ms of it)", *figures.uncertaintyMs);
        }
        if (!figures.failure.empty())
            std::printf(" FAILED: %s", figures.failure.c_str());
        std::printf("\n");
        std::fflush(stdout);
    }
    const Summary floor = summarise(floors);
    std::printf("floor: player start and end without a host window: median %.1f ms, min %.1f ms, max %.1f ms over "
                "%zu runs\n",
                floor.median, floor.min, floor.max, floor.count);
    printSummary("launch to ready at the host", readies, ReadyTargetMs, "");
    char note[128];
    std::snprintf(note, sizeof note, "; read back with %d ms pauses, the watching took %.0f %% of a CPU",
                  options.watchIntervalMs, summarise(watchShares).median * 100);
    printSummary("start message to first visible picture", pictures, FirstPictureTargetMs, note);
    return 0;
}

}  // namespace movira::bench

int main(int argc, char** argv)
{
    const std::optional<movira::bench::Options> options = movira::bench::parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: preview_bench [--runs N] [--interval MS] [--no-engine-bench] [media folder]\n");
        return 2;
    }
    const movira::bench::Programs programs{MOVIRA_ENGINE_BENCH, MOVIRA_PREVIEW_HOST, MOVIRA_PLAYER};
    return movira::bench::run(*options, programs);
}
