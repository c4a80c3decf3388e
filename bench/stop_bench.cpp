// How long stopping a file holds up the thread that asks for it (the window thread in the player):
// PlayerController::stop() on the generated 1080p camera file and the 3840x2160 H.264 file, while
// playing and while paused, several stops each, headless. The floor, measured in the same run, is
// the stop of the same file opened but never started (no engine thread to end). Prints figures
// and the load average beside them; asserts nothing.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_media.h"
#include "engine/frame_timing.h"
#include "engine/player_controller.h"

namespace movira::bench {
namespace {

using namespace std::chrono_literals;

constexpr int OutputWidth = 661;
constexpr int OutputHeight = 334;
constexpr int StopsPerCase = 7;
constexpr int PicturesBeforeStop = 10;
constexpr double GiveUpSeconds = 20.0;
constexpr const char* Files[] = {"bench_1080p_camera.mp4", "bench_2160p_h264.mp4"};

enum class Moment { OpenedOnly, Playing, Paused };

int drawnCount(PlayerController& player)
{
    const FrameTiming* timing = player.sync() ? player.sync()->frameTiming.load() : nullptr;
    return timing ? timing->drawnCount.load() : 0;
}

// Polls from this thread, which is not the one measured until stop() is called.
void waitForPictures(PlayerController& player)
{
    const double start = wallSeconds();
    while (drawnCount(player) < PicturesBeforeStop && wallSeconds() - start < GiveUpSeconds)
        std::this_thread::sleep_for(5ms);
}

// Milliseconds that stop() took; NaN when the file did not open.
double timeOneStop(const std::string& path, Moment moment)
{
    PlayerController player;
    player.setWindowSizeQuery([] { return WindowSize{OutputWidth, OutputHeight}; });
    if (player.open(path, DisplayMode::Automatic) != 1)
        return NAN;
    if (moment != Moment::OpenedOnly) {
        player.resume();
        waitForPictures(player);
    }
    if (moment == Moment::Paused) {
        player.pause();
        std::this_thread::sleep_for(300ms);  // what was in flight settles
    }
    const double start = wallSeconds();
    player.stop();
    return (wallSeconds() - start) * 1000.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? NAN : values[values.size() / 2];
}

void measure(const std::string& path, const char* what, Moment moment)
{
    std::vector<double> stops;
    for (int i = 0; i < StopsPerCase; ++i)
        stops.push_back(timeOneStop(path, moment));
    std::printf("  %-28s median %6.1f ms, max %6.1f ms over %d stops (load average %.2f):", what, median(stops),
                *std::max_element(stops.begin(), stops.end()), StopsPerCase, loadAverage());
    for (double ms : stops)
        std::printf(" %.1f", ms);
    std::printf("\n");
}

}  // namespace

int run(const std::string& folder)
{
    if (!haveMedia(folder, {Files[0], Files[1]}, "--bench", "stop_bench"))
        return 1;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::printf("Movira stop benchmark: the caller's wait in PlayerController::stop() (target <= 100 ms), "
                "%ld online CPUs\n",
                sysconf(_SC_NPROCESSORS_ONLN));
    for (const char* file : Files) {
        const std::string path = folder + "/" + file;
        std::printf("%s\n", path.c_str());
        measure(path, "floor: opened, never played", Moment::OpenedOnly);
        measure(path, "playing", Moment::Playing);
        measure(path, "paused", Moment::Paused);
    }
    return 0;
}

}  // namespace movira::bench

int main(int argc, char** argv)
{
    const std::optional<std::string> folder = movira::bench::mediaFolder(argc, argv, "stop_bench");
    return folder ? movira::bench::run(*folder) : 2;
}
