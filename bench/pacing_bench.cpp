// Plays the 720p bench file headless with a pause of half a second after the second second, and
// prints for the stretches before and after the pause how far the pictures went on screen from
// their presentation times (each picture's moment less its time in the file, against the median
// of the stretch): the share off by more than a frame and the 95th percentile. Beside them, the
// floor measured in the same run: a thread that sleeps until each picture's moment at the same
// rate, and how late it wakes. Prints figures; asserts nothing.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_files.h"
#include "bench/bench_media.h"
#include "engine/player/player_controller.h"
#include "tools/clock_watch/video_clock_watch.h"

namespace movira::bench {
namespace {

using namespace std::chrono_literals;

constexpr const char* File = "bench_720p_camera.mp4";
constexpr double FrameSeconds = 1.0 / 25;
constexpr double PauseAtSeconds = 2.0;
constexpr auto PauseLength = 500ms;
constexpr double GiveUpSeconds = 60.0;

struct Deviations {
    size_t count = 0;
    double shareOffByAFrame = NAN;
    double percentile95 = NAN;  // seconds
};

Deviations deviationsOf(const std::vector<double>& offsets)
{
    Deviations result;
    result.count = offsets.size();
    if (offsets.empty())
        return result;
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::vector<double> apart;
    for (double o : offsets)
        apart.push_back(std::fabs(o - median));
    std::sort(apart.begin(), apart.end());
    const auto off = std::count_if(apart.begin(), apart.end(), [](double a) { return a > FrameSeconds; });
    result.shareOffByAFrame = double(off) / double(apart.size());
    result.percentile95 = apart[std::min(apart.size() - 1, static_cast<size_t>(0.95 * double(apart.size() - 1) + 0.5))];
    return result;
}

std::vector<double> offsetsOf(const std::vector<watch::ShownPicture>& stretch)
{
    std::vector<double> offsets;
    for (const watch::ShownPicture& s : stretch)
        offsets.push_back(s.at - s.pts);
    return offsets;
}

// A thread that sleeps until each of `ticks` moments a frame apart: each wake's lateness.
std::vector<double> floorOffsets(int ticks)
{
    std::vector<double> offsets;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= ticks; ++i) {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(i * FrameSeconds));
        std::this_thread::sleep_until(due);
        offsets.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - due).count());
    }
    return offsets;
}

void print(const char* what, const Deviations& d)
{
    std::printf("  %-36s %4zu pictures, %5.1f %% off by more than a frame, 95th percentile %6.1f ms\n", what, d.count,
                100.0 * d.shareOffByAFrame, 1000.0 * d.percentile95);
}

struct EndWatch {
    std::atomic<bool> ended{false};
    std::atomic<double> position{0.0};

    static void record(void* watch, PlayerReport kind, double position, double)
    {
        auto* self = static_cast<EndWatch*>(watch);
        if (kind == PlayerReport::Ended)
            self->ended = true;
        else if (kind == PlayerReport::Position)
            self->position = position;
    }
};

bool waitUntil(const std::atomic<bool>& flag)
{
    const double giveUp = wallSeconds() + GiveUpSeconds;
    while (!flag && wallSeconds() < giveUp)
        std::this_thread::sleep_for(5ms);
    return flag;
}

int run(const std::string& folder)
{
    if (!haveMedia(folder, {File}, "--bench", "pacing_bench"))
        return 1;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The dummy audio driver paces itself at about real time.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string path = folder + "/" + File;
    EndWatch reports;
    PlayerController player;
    player.setPositionCallback(&EndWatch::record, &reports);
    player.setWindowSizeQuery([] { return WindowSize{OutputWidth, OutputHeight}; });
    if (player.open(path, DisplayMode::Automatic) != 1) {
        std::fprintf(stderr, "pacing_bench: cannot open %s\n", path.c_str());
        return 1;
    }
    watch::VideoClockWatch watch(player);
    player.setPaused(Paused::No);
    const double giveUp = wallSeconds() + GiveUpSeconds;
    while (reports.position < PauseAtSeconds && !reports.ended && wallSeconds() < giveUp)
        std::this_thread::sleep_for(1ms);
    player.setPaused(Paused::Yes);
    std::this_thread::sleep_for(PauseLength);  // the user's pause
    const double resumedAt = watch::steadySeconds();
    player.setPaused(Paused::No);
    const bool ended = waitUntil(reports.ended);
    const PlaybackReadings readings = player.readings();
    player.stop();

    const std::vector<watch::ShownPicture> shown = watch.shown();
    const auto resumed = std::find_if(shown.begin(), shown.end(),
                                      [&](const watch::ShownPicture& s) { return s.at >= resumedAt; });
    const std::vector<watch::ShownPicture> before(shown.begin(), resumed);
    const std::vector<watch::ShownPicture> after(resumed, shown.end());
    std::printf(
        "Movira pacing benchmark: %s at %.0f pictures a second, paused for %lld ms after %.0f s; load "
        "average %.1f\n",
        path.c_str(), 1 / FrameSeconds, static_cast<long long>(PauseLength.count()), PauseAtSeconds, loadAverage());
    std::printf("  playback %s; %d pictures drawn, %d of them more than half a frame late by the player's count\n",
                ended ? "ended" : "DID NOT END", readings.picturesDrawn, readings.picturesLate);
    print("shown before the pause", deviationsOf(offsetsOf(before)));
    print("shown after the pause", deviationsOf(offsetsOf(after)));
    print("floor: a thread woken at that pace", deviationsOf(floorOffsets(static_cast<int>(shown.size()))));
    return ended ? 0 : 1;
}

}  // namespace
}  // namespace movira::bench

int main(int argc, char** argv)
{
    const std::optional<std::string> folder = movira::bench::mediaFolder(argc, argv, "pacing_bench");
    return folder ? movira::bench::run(*folder) : 2;
}
