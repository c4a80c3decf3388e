// The integrity check of long full-HD files: the time from the start of the check to its first
// verdict (from the key frames) and to its final one, while the file plays headless through the
// player controller, beside a floor measured in the same run: the same check on an idle player at
// normal priority. Prints figures; asserts nothing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "bench/bench_clock.h"
#include "bench/bench_media.h"
#include "engine/integrity/integrity_scan.h"
#include "engine/player/player_controller.h"

namespace movira::bench {
namespace {

using namespace std::chrono_literals;

constexpr const char* LongFiles[] = {"long_1min_1080p.mp4", "long_10min_1080p.mp4"};
constexpr double GiveUpSeconds = 120.0;

struct ScanTimes {
    double firstVerdict = -1;  // seconds to the first verdict
    double finalVerdict = -1;  // seconds to the final verdict
    double scanCpu = 0;        // CPU seconds of the whole process over the same span
    IntegrityVerdict verdict;
};

// Polls the scan's report; the thread that watches is not the one that is measured.
ScanTimes timeScan(const std::string& path, IntegrityScan::Options options)
{
    ScanTimes times;
    const double start = wallSeconds();
    const double cpuStart = cpuSeconds();
    IntegrityScan scan(path, options, nullptr);
    while (wallSeconds() - start < GiveUpSeconds) {
        const IntegrityReport report = scan.report();
        if (report.stage != IntegrityStage::Checking && times.firstVerdict < 0)
            times.firstVerdict = wallSeconds() - start;
        if (report.stage == IntegrityStage::Final) {
            times.finalVerdict = wallSeconds() - start;
            times.verdict = report.verdict;
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    times.scanCpu = cpuSeconds() - cpuStart;
    return times;
}

void printTimes(const char* what, const ScanTimes& times)
{
    std::printf("  %-40s first verdict %6.2f s, final %6.2f s (class %d, playable %d/1000), process CPU %.2f s, "
                "load average %.2f\n",
                what, times.firstVerdict, times.finalVerdict, int(times.verdict.verdictClass),
                times.verdict.playableShare, times.scanCpu, loadAverage());
}

void measure(const std::string& path)
{
    std::printf("%s\n", path.c_str());
    const ScanTimes floor = timeScan(path, {IntegrityScan::Priority::Normal, false});
    printTimes("floor: check alone, normal priority", floor);
    const ScanTimes refinedFloor = timeScan(path, {IntegrityScan::Priority::Normal, true});
    printTimes("floor: check alone, every frame decoded", refinedFloor);

    PlayerController player;
    if (player.open(path, DisplayMode::Automatic) != 1) {
        std::printf("  the player cannot open the file\n");
        return;
    }
    player.setPaused(Paused::No);
    const ScanTimes playing = timeScan(path, {});
    printTimes("check at idle priority while playing", playing);
    player.stop();
}

}  // namespace

int run(const std::string& folder)
{
    if (!haveMedia(folder, {LongFiles[0], LongFiles[1]}, "--long", "integrity_bench"))
        return 1;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::printf("Movira integrity benchmark, %ld online CPUs (targets: final verdict within 2 s for one minute, "
                "10 s for ten minutes, while playing)\n",
                sysconf(_SC_NPROCESSORS_ONLN));
    for (const char* file : LongFiles)
        measure(folder + "/" + file);
    return 0;
}

}  // namespace movira::bench

int main(int argc, char** argv)
{
    const std::optional<std::string> folder = movira::bench::mediaFolder(argc, argv, "integrity_bench");
    return folder ? movira::bench::run(*folder) : 2;
}
