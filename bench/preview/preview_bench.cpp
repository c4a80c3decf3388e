// Previews each of the four bench files end to end, several times, each time under a private
// Xvfb: the preview host starts the real player, and the bench reads the host's event lines, the
// screen and the player's process figures. Prints, beside the engine benchmark's figures and
// floors measured in the same run (the player started with no host window to attach to, which
// loads everything and ends at once; decoding the file alone, and decoding it scaled to the
// display size and shown as an overlay, on one thread as fast as possible):
//   - from the player's launch to its ready message arriving at the host,
//   - from the host's start message, and from the launch, to the first picture visible in the
//     video window,
//   - the player's CPU time over the whole preview (the integrity pass included) and per second
//     of steady playback, and its peak resident memory.
// Prints figures; asserts nothing.
#include "bench/bench_clock.h"
#include "bench/bench_files.h"
#include "bench/preview/host_process.h"
#include "bench/preview/picture_watch.h"
#include "bench/process_memory.h"
#include "bench/single_thread_floor.h"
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

constexpr int DefaultRuns = 3;
// The pause between two read-backs of the video window once the start message went: shorter
// sharpens the first-picture figure but takes CPU from the player on a small machine.
constexpr int DefaultWatchIntervalMs = 5;
// A run that shows no picture in this time is reported as failed, not waited for.
constexpr double RunLimitSeconds = 20;
constexpr double ReadyTargetMs = 300;
constexpr double FirstPictureTargetMs = 120;
constexpr double LargeLaunchToPictureTargetMs = 400;
constexpr const char* ReadyPrefix = "ready: player window ";
constexpr const char* LaunchedPrefix = "launched ";
// Steady playback is counted from this long after the first picture to this long before the end.
constexpr double SteadyAfterSeconds = 2.0;
constexpr double SteadyBeforeEndSeconds = 0.5;
// The whole preview is counted until this long after the last picture was due: the end overlay
// is up and the integrity pass has long finished.
constexpr double AfterTheEndSeconds = 1.5;
constexpr int SampleIntervalMs = 50;
constexpr double SteadyDecodeFactor = 1.25;
constexpr double PeakTargetMiB = 90;
constexpr double LargePeakTargetMiB = 220;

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
    std::string player;  // empty: the build tree's
};

struct RunFigures {
    std::optional<double> readyMs;  // launch to ready, host's clock
    std::optional<double> launchToPictureMs;
    std::optional<double> firstPictureMs;  // start message to the read-back that saw a picture
    std::optional<double> uncertaintyMs;   // since the last read-back that saw none began
    std::optional<double> watchCpuShare;   // the bench's CPU time while watching, per wall time
    // Followed through the file after the first picture:
    std::optional<double> wholeCpuSeconds;  // from the launch to past the end
    std::optional<double> steadyCpuPerSecond;
    std::optional<double> peakMiB;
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

// Follows the player from its first picture to past the end of the file: its CPU time over the
// steady part and in all, and its peak memory.
void followPlayback(pid_t player, double pictureAt, double mediaSeconds, RunFigures& figures)
{
    const double steadyFrom = pictureAt + SteadyAfterSeconds;
    const double steadyTo = pictureAt + mediaSeconds - SteadyBeforeEndSeconds;
    const double until = pictureAt + mediaSeconds + AfterTheEndSeconds;
    std::optional<double> cpuAtSteadyStart, cpuAtSteadyEnd, cpu, peak;
    double steadyStartedAt = 0, steadyEndedAt = 0;
    for (;;) {
        const double now = wallSeconds();
        const std::optional<double> sampledCpu = processCpuSeconds(player);
        const std::optional<double> sampledPeak = residentPeakMiB(player);
        if (!sampledCpu || !sampledPeak)
            break;  // the player ended
        cpu = sampledCpu;
        peak = sampledPeak;
        if (!cpuAtSteadyStart && now >= steadyFrom) {
            cpuAtSteadyStart = cpu;
            steadyStartedAt = now;
        }
        if (!cpuAtSteadyEnd && now >= steadyTo) {
            cpuAtSteadyEnd = cpu;
            steadyEndedAt = now;
        }
        if (now >= until)
            break;
        usleep(SampleIntervalMs * 1000);
    }
    if (!cpu || wallSeconds() < until) {
        figures.failure = "the player ended before the end of the file";
        return;
    }
    figures.wholeCpuSeconds = cpu;
    figures.peakMiB = peak;
    if (cpuAtSteadyStart && cpuAtSteadyEnd && steadyEndedAt > steadyStartedAt)
        figures.steadyCpuPerSecond = (*cpuAtSteadyEnd - *cpuAtSteadyStart) / (steadyEndedAt - steadyStartedAt);
}

// followSeconds 0: ends at the first picture; else follows the playback of a file that long.
RunFigures measurePreview(const Programs& programs, const std::string& media, int watchIntervalMs, double followSeconds)
{
    // Made first so that it outlives the watch's connection and the host.
    PrivateXServer server;
    if (!server.running())
        return {.failure = "no private X server: " + server.error()};
    PictureWatch watch(server.displayName());
    if (!watch.connected())
        return {.failure = "cannot connect to " + server.displayName()};
    std::string error;
    std::optional<HostProcess> host = HostProcess::start({programs.host, "--player", programs.player, "--timeout", "30",
                                                          media},
                                                         error);
    if (!host)
        return {.failure = error};

    std::optional<double> launched, ready, startSent, pictureAt, lastBlankCheck, watchStart, watchCpuStart;
    Window player = 0;
    pid_t playerPid = 0;
    std::string failure;
    const double giveUp = wallSeconds() + RunLimitSeconds;
    while (!pictureAt && failure.empty() && !host->outputEnded() && wallSeconds() < giveUp) {
        const bool watching = startSent && player;
        for (const HostEvent& event : host->read(watching ? 0 : 50)) {
            if (startsWith(event.text, LaunchedPrefix)) {
                launched = event.hostSeconds;
                const size_t pid = event.text.find("(pid ");
                if (pid != std::string::npos)
                    playerPid = pid_t(std::atoi(event.text.c_str() + pid + 5));
            } else if (startsWith(event.text, ReadyPrefix)) {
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
        if (launched)
            figures.launchToPictureMs = (*pictureAt - (host->hostZero() + *launched)) * 1000;
    } else if (failure.empty() && !ready) {
        failure = "the player never announced itself";
    } else if (failure.empty()) {
        failure = host->outputEnded() ? "the host ended before any picture" : "no picture within the run's time limit";
    }
    figures.failure = failure;
    if (failure.empty() && followSeconds > 0 && playerPid > 0)
        followPlayback(playerPid, *pictureAt, followSeconds, figures);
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
    std::printf("  %s: median %.1f ms, min %.1f ms, max %.1f ms over %zu runs", name, s.median, s.min, s.max, s.count);
    if (!std::isnan(targetMs))
        std::printf(" (target <= %.0f ms)", targetMs);
    std::printf("%s\n", note);
}

// The floors of one file, per second of media: measured in this process with SDL's dummy video
// driver, which the players started afterwards must not inherit.
struct FileFloors {
    double decode = NAN;
    double scaledOverlay = NAN;
    double firstPictureMs = NAN;  // decoding up to the first picture
};

FileFloors measureFloors(const std::string& media, double mediaSeconds)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const FloorResult decode = measureFloor(media, FloorStage::Decode, OutputWidth, OutputHeight);
    const FloorResult scaled = measureFloor(media, FloorStage::ScaledOverlay, OutputWidth, OutputHeight);
    unsetenv("SDL_VIDEODRIVER");
    return {decode.ok ? decode.cpuSeconds / mediaSeconds : NAN, scaled.ok ? scaled.cpuSeconds / mediaSeconds : NAN,
            decode.ok ? decode.firstPictureCpuSeconds * 1000 : NAN};
}

void printRun(int run, const RunFigures& figures)
{
    std::printf("    run %d:", run);
    if (figures.readyMs)
        std::printf(" ready %.1f ms after launch;", *figures.readyMs);
    if (figures.firstPictureMs) {
        std::printf(" first picture %.1f ms after the start message", *figures.firstPictureMs);
        if (figures.uncertaintyMs)
            std::printf(" (appeared in the last %.1f ms of it)", *figures.uncertaintyMs);
        if (figures.launchToPictureMs)
            std::printf(", %.1f ms after launch;", *figures.launchToPictureMs);
    }
    if (figures.wholeCpuSeconds && figures.peakMiB)
        std::printf(" whole preview %.2f CPU s, peak %.1f MiB;", *figures.wholeCpuSeconds, *figures.peakMiB);
    if (figures.steadyCpuPerSecond)
        std::printf(" steady %.3f CPU s per s", *figures.steadyCpuPerSecond);
    if (!figures.failure.empty())
        std::printf(" FAILED: %s", figures.failure.c_str());
    std::printf("\n");
    std::fflush(stdout);
}

struct FileRuns {
    std::vector<double> readies, pictures, launchToPictures, watchShares, whole, steady, peaks;

    void add(const RunFigures& figures)
    {
        auto keep = [](std::vector<double>& values, const std::optional<double>& value) {
            if (value)
                values.push_back(*value);
        };
        keep(readies, figures.readyMs);
        keep(pictures, figures.firstPictureMs);
        keep(launchToPictures, figures.launchToPictureMs);
        keep(watchShares, figures.watchCpuShare);
        keep(whole, figures.wholeCpuSeconds);
        keep(steady, figures.steadyCpuPerSecond);
        keep(peaks, figures.peakMiB);
    }
};

void printRange(const char* name, const std::vector<double>& values, const char* unit, int decimals)
{
    const Summary s = summarise(values);
    std::printf("  %s: median %.*f %s (%.*f to %.*f over %zu runs)", name, decimals, s.median, unit, decimals, s.min,
                decimals, s.max, s.count);
}

void printFile(const BenchFile& file, const FileRuns& runs, const FileFloors& floors, int watchIntervalMs)
{
    const bool large = std::string(file.name).find("2160p") != std::string::npos;
    printSummary("launch to ready at the host", runs.readies, ReadyTargetMs, "");
    char note[128];
    std::snprintf(note, sizeof note, "; read back with %d ms pauses, the watching took %.0f %% of a CPU",
                  watchIntervalMs, summarise(runs.watchShares).median * 100);
    printSummary("start message to first visible picture", runs.pictures, FirstPictureTargetMs, note);
    char floorNote[96];
    std::snprintf(floorNote, sizeof floorNote, "; floor: decoding up to the first picture on one thread %.1f ms",
                  floors.firstPictureMs);
    printSummary("launch to first visible picture", runs.launchToPictures, large ? LargeLaunchToPictureTargetMs : NAN,
                 floorNote);
    const double wholeFloor = floors.decode * file.seconds;
    printRange("whole preview, the integrity pass included", runs.whole, "CPU s", 2);
    std::printf("; floors: decoding %.2f, decoding + scaled overlay %.2f CPU s; whole / decoding = %.2f\n", wholeFloor,
                floors.scaledOverlay * file.seconds, summarise(runs.whole).median / wholeFloor);
    const double steadyTarget = SteadyDecodeFactor * floors.decode + floors.scaledOverlay - floors.decode;
    const double steady = summarise(runs.steady).median;
    printRange("steady playback", runs.steady, "CPU s per s", 3);
    std::printf(
        "; floors: decoding %.3f, decoding + scaled overlay %.3f; steady / decoding = %.2f; target %.3f "
        "(%.2f x decoding + the scaled overlay's own cost): %s\n",
        floors.decode, floors.scaledOverlay, steady / floors.decode, steadyTarget, SteadyDecodeFactor,
        steady <= steadyTarget ? "met" : "NOT MET");
    const double peakTarget = large ? LargePeakTargetMiB : PeakTargetMiB;
    const double peak = summarise(runs.peaks).median;
    printRange("peak resident memory, the integrity pass included", runs.peaks, "MiB", 1);
    std::printf("; target <= %.0f MiB: %s\n", peakTarget, peak <= peakTarget ? "met" : "NOT MET");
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
        } else if (argument == "--player" && i + 1 < argc) {
            options.player = argv[++i];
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
    // The engine benchmark makes the bench media when they are missing; its figures come first.
    if (options.engineBench) {
        const int status = runProgram({programs.engineBench, options.folder});
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("engine benchmark failed (wait status %d)\n", status);
        std::printf("\n");
    }
    for (const BenchFile& file : BenchFiles) {
        const std::string media = options.folder + "/" + file.name;
        if (access(media.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "preview_bench: %s is missing (run the engine benchmark once to make it)\n",
                         media.c_str());
            return 1;
        }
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

    std::printf(
        "Movira preview benchmark: the bench files through the preview host and %s, %d runs each, each "
        "under a private Xvfb, %ld online CPUs\n",
        programs.player.c_str(), options.runs, sysconf(_SC_NPROCESSORS_ONLN));
    std::vector<double> startFloors;
    for (const BenchFile& file : BenchFiles) {
        const std::string media = options.folder + "/" + file.name;
        std::printf("%s (%s):\n", file.label, media.c_str());
        const FileFloors floors = measureFloors(media, file.seconds);
        FileRuns runs;
        // One player at a time: the player's close path ends every process of its name.
        for (int run = 1; run <= options.runs; ++run) {
            if (std::optional<double> floor = measureStartFloor(programs))
                startFloors.push_back(*floor);
            const RunFigures figures = measurePreview(programs, media, options.watchIntervalMs, file.seconds);
            runs.add(figures);
            printRun(run, figures);
        }
        printFile(file, runs, floors, options.watchIntervalMs);
    }
    const Summary floor = summarise(startFloors);
    std::printf(
        "floor: player start and end without a host window: median %.1f ms, min %.1f ms, max %.1f ms over "
        "%zu runs\n",
        floor.median, floor.min, floor.max, floor.count);
    return 0;
}

}  // namespace movira::bench

int main(int argc, char** argv)
{
    const std::optional<movira::bench::Options> options = movira::bench::parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: preview_bench [--runs N] [--interval MS] [--player PATH] [--no-engine-bench] [media "
                     "folder]\n");
        return 2;
    }
    const movira::bench::Programs programs{MOVIRA_ENGINE_BENCH, MOVIRA_PREVIEW_HOST,
                                           options->player.empty() ? MOVIRA_PLAYER : options->player};
    return movira::bench::run(*options, programs);
}
