// Plays the generated 1920x1080 file through the player, headless, into the player's video area
// (661x334), and prints its cost beside floors measured in the same run: decoding alone, decoding
// plus conversion, and decoding plus conversion plus showing each picture as an overlay, all on
// one thread as fast as possible. Prints figures; asserts nothing.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/playback_probe.h"
#include "bench/single_thread_floor.h"

extern char** environ;

namespace movira::bench {

namespace {

constexpr int OutputWidth = 661;
constexpr int OutputHeight = 334;
constexpr double FramesPerSecond = 25.0;
constexpr const char* BenchFile = "bench_1080p.mp4";

bool exists(const std::string& path)
{
    return access(path.c_str(), R_OK) == 0;
}

// Makes the bench medium with the project's generator, started without a shell.
bool generateMedia(const std::string& folder)
{
#ifdef MOVIRA_MAKE_TEST_MEDIA
    std::printf("generating %s/%s ...\n", folder.c_str(), BenchFile);
    std::fflush(stdout);
    std::string tool = MOVIRA_MAKE_TEST_MEDIA;
    std::string target = folder;
    std::string option = "--bench";
    char* arguments[] = {tool.data(), target.data(), option.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, tool.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#else
    (void)folder;
    return false;
#endif
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(share * (values.size() - 1) + 0.5));
    return values[index];
}

std::vector<double> magnitudes(const std::vector<double>& values)
{
    std::vector<double> result;
    for (double v : values)
        result.push_back(std::fabs(v));
    return result;
}

void printFloor(const char* name, const FloorResult& floor, double playbackCpuPerSecond)
{
    const double mediaSeconds = floor.pictures / FramesPerSecond;
    const double perSecond = mediaSeconds > 0 ? floor.cpuSeconds / mediaSeconds : NAN;
    std::printf("  floor %-32s %6.3f CPU s per s (%d pictures%s); playback / floor = %.2f\n", name, perSecond,
                floor.pictures, floor.ok ? "" : ", FAILED", playbackCpuPerSecond / perSecond);
}

}  // namespace

int run(const std::string& folder)
{
    const std::string path = folder + "/" + BenchFile;
    if (!exists(path) && !generateMedia(folder)) {
        std::fprintf(stderr, "engine_bench: %s is missing and could not be generated\n", path.c_str());
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The dummy audio driver paces itself at about real time; the disk driver's whole-millisecond
    // delay per buffer would run the audio 1.5 % fast and skew the clock difference.
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::printf("Movira engine benchmark: %s into %dx%d, %ld online CPUs\n", path.c_str(), OutputWidth, OutputHeight,
                sysconf(_SC_NPROCESSORS_ONLN));
    const PlaybackFigures playback = measurePlayback(path, OutputWidth, OutputHeight);
    const double cpuPerSecond = playback.playedSeconds > 0 ? playback.cpuSeconds / playback.playedSeconds : NAN;
    std::printf("playback: %s after %.2f s, %.2f CPU s = %.3f CPU s per s of playback\n",
                playback.ended ? "ended" : "DID NOT END", playback.playedSeconds, playback.cpuSeconds, cpuPerSecond);

    const FloorResult decode = measureFloor(path, FloorStage::Decode, OutputWidth, OutputHeight);
    const FloorResult convert = measureFloor(path, FloorStage::Convert, OutputWidth, OutputHeight);
    const FloorResult overlay = measureFloor(path, FloorStage::Overlay, OutputWidth, OutputHeight);
    std::printf("floors (one thread, as fast as possible, same file and size):\n");
    printFloor("decoding", decode, cpuPerSecond);
    printFloor("decoding + YUV 4:2:0", convert, cpuPerSecond);
    printFloor("decoding + YUV 4:2:0 + YV12 overlay", overlay, cpuPerSecond);
    std::printf("  target: playback at most 1.10 x the overlay floor\n");

    std::printf("first picture after resume: %.1f ms (target <= 100 ms)\n", playback.firstPictureMs);
    std::printf("seek to first new picture: median %.1f ms, max %.1f ms over %zu seeks (target <= 70 ms):",
                percentile(playback.seekMs, 0.5), percentile(playback.seekMs, 1.0), playback.seekMs.size());
    for (double ms : playback.seekMs)
        std::printf(" %.1f", ms);
    std::printf("\n");
    const std::vector<double> drift = magnitudes(playback.audioMinusVideoMs);
    std::printf("|audio - video| once steady: median %.1f ms, 95th percentile %.1f ms over %zu samples "
                "(targets <= 15 ms, <= 40 ms); signed median %.1f ms\n",
                percentile(drift, 0.5), percentile(drift, 0.95), drift.size(),
                percentile(playback.audioMinusVideoMs, 0.5));
    std::printf("peak resident memory during playback: %.1f MiB (target <= 100 MiB)\n", playback.peakResidentMiB);
    return 0;
}

}  // namespace movira::bench

int main(int argc, char** argv)
{
#ifdef MOVIRA_BENCH_MEDIA_DIR
    const std::string folder = argc > 1 ? argv[1] : MOVIRA_BENCH_MEDIA_DIR;
#else
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine_bench <media folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
#endif
    return movira::bench::run(folder);
}
