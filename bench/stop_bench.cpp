// How long stopping a file holds up the thread that asks for it (the window thread in the player):
// PlayerController::stop() called directly, and the same stop handed to PlayerStop as the window
// does (the caller's wait, and when the stop was over), on the generated 1080p camera file and the
// 3840x2160 H.264 file, while playing and while paused, several stops each, headless. The floor,
// measured in the same run, is the stop of the same file opened but never started (no engine
// thread to end). Prints figures and the load average beside them; asserts nothing.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_media.h"
#include "engine/player/player_controller.h"
#include "engine/player/player_stop.h"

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
enum class Way { Direct, Background };

struct StopTimes {
    double callerMs = NAN;  // how long the caller waited
    double overMs = NAN;    // until the engine's threads were joined and the file closed
};

int drawnCount(PlayerController& player)
{
    return player.readings().picturesDrawn;
}

// Polls from this thread, which is not the one measured until stop() is called.
void waitForPictures(PlayerController& player)
{
    const double start = wallSeconds();
    while (drawnCount(player) < PicturesBeforeStop && wallSeconds() - start < GiveUpSeconds)
        std::this_thread::sleep_for(5ms);
}

StopTimes timeStop(std::unique_ptr<PlayerController> player, Way way)
{
    const double start = wallSeconds();
    if (way == Way::Direct) {
        player->stop();
        const double ms = (wallSeconds() - start) * 1000.0;
        return {ms, ms};
    }
    std::atomic<double> over{NAN};
    PlayerStop stop(std::move(player), [&over] { over = wallSeconds(); });
    const double callerMs = (wallSeconds() - start) * 1000.0;
    while (std::isnan(over.load()))
        std::this_thread::sleep_for(1ms);
    return {callerMs, (over - start) * 1000.0};
}

StopTimes timeOneStop(const std::string& path, Moment moment, Way way)
{
    auto player = std::make_unique<PlayerController>();
    player->setWindowSizeQuery([] { return WindowSize{OutputWidth, OutputHeight}; });
    if (player->open(path, DisplayMode::Automatic) != 1)
        return {};
    if (moment != Moment::OpenedOnly) {
        player->setPaused(Paused::No);
        waitForPictures(*player);
    }
    if (moment == Moment::Paused) {
        player->setPaused(Paused::Yes);
        std::this_thread::sleep_for(300ms);  // what was in flight settles
    }
    return timeStop(std::move(player), way);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? NAN : values[values.size() / 2];
}

void printTimes(const char* what, const std::vector<double>& times)
{
    std::printf("    %-20s median %6.1f ms, max %6.1f ms:", what, median(times),
                *std::max_element(times.begin(), times.end()));
    for (double ms : times)
        std::printf(" %.1f", ms);
    std::printf("\n");
}

void measure(const std::string& path, const char* what, Moment moment, Way way)
{
    std::vector<double> caller;
    std::vector<double> over;
    for (int i = 0; i < StopsPerCase; ++i) {
        const StopTimes times = timeOneStop(path, moment, way);
        caller.push_back(times.callerMs);
        over.push_back(times.overMs);
    }
    std::printf("  %s, %d stops (load average %.2f):\n", what, StopsPerCase, loadAverage());
    printTimes("the caller waited", caller);
    if (way == Way::Background)
        printTimes("the stop was over", over);
    std::fflush(stdout);
}

}  // namespace

int run(const std::string& folder)
{
    if (!haveMedia(folder, {Files[0], Files[1]}, "--bench", "stop_bench"))
        return 1;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::printf(
        "Movira stop benchmark: the caller's wait in PlayerController::stop() (target <= 100 ms), "
        "%ld online CPUs\n",
        sysconf(_SC_NPROCESSORS_ONLN));
    for (const char* file : Files) {
        const std::string path = folder + "/" + file;
        std::printf("%s\n", path.c_str());
        measure(path, "floor: opened, never played, stop()", Moment::OpenedOnly, Way::Direct);
        measure(path, "playing, stop()", Moment::Playing, Way::Direct);
        measure(path, "paused, stop()", Moment::Paused, Way::Direct);
        measure(path, "playing, handed to PlayerStop", Moment::Playing, Way::Background);
        measure(path, "paused, handed to PlayerStop", Moment::Paused, Way::Background);
    }
    return 0;
}

}  // namespace movira::bench

int main(int argc, char** argv)
{
    const std::optional<std::string> folder = movira::bench::mediaFolder(argc, argv, "stop_bench");
    return folder ? movira::bench::run(*folder) : 2;
}
