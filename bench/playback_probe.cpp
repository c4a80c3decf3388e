#include "bench/playback_probe.h"

#include <atomic>
#include <cmath>
#include <thread>

#include "bench/bench_clock.h"
#include "engine/player_controller.h"
#include "engine/seek_request.h"

namespace movira::bench {

namespace {

using namespace std::chrono_literals;

constexpr double SteadyAfterSeconds = 2.0;
constexpr double GiveUpSeconds = 60.0;
constexpr int SeekTargets[] = {12, 4, 16, 8, 2, 10};

struct EndWatch {
    std::atomic<bool> ended{false};

    static void record(void* watch, PlayerReport kind, double, double)
    {
        if (kind == PlayerReport::Ended)
            static_cast<EndWatch*>(watch)->ended = true;
    }
};

bool pictureShown(const SyncState& sync)
{
    return !std::isnan(sync.videoClock.pts());
}

// The first picture of the current video serial is on screen.
bool pictureOfSerialShown(PlaybackState& playback, const SyncState& sync, int oldSerial)
{
    const int serial = playback.videoQueue.serial();
    return serial != oldSerial && sync.videoClock.serial() == serial && pictureShown(sync);
}

double timeFirstPicture(PlayerController& player)
{
    const double start = wallSeconds();
    player.resume();
    while (!pictureShown(*player.sync()) && wallSeconds() - start < GiveUpSeconds)
        std::this_thread::sleep_for(200us);
    return (wallSeconds() - start) * 1000.0;
}

void playToTheEnd(PlayerController& player, const EndWatch& watch, PlaybackFigures& figures, double start)
{
    while (!watch.ended && wallSeconds() - start < GiveUpSeconds) {
        std::this_thread::sleep_for(20ms);
        if (wallSeconds() - start < SteadyAfterSeconds)
            continue;
        const double difference = player.sync()->audioClock.read() - player.sync()->videoClock.read();
        if (!std::isnan(difference))
            figures.audioMinusVideoMs.push_back(difference * 1000.0);
    }
}

void timeSeeks(PlayerController& player, PlaybackFigures& figures)
{
    for (int target : SeekTargets) {
        std::this_thread::sleep_for(700ms);
        PlaybackState& playback = *player.playback();
        while (playback.seekRequest)
            std::this_thread::sleep_for(1ms);
        const int oldSerial = playback.videoQueue.serial();
        const double start = wallSeconds();
        seekToSecond(playback, target);
        while (!pictureOfSerialShown(playback, *player.sync(), oldSerial) && wallSeconds() - start < 5.0)
            std::this_thread::sleep_for(200us);
        figures.seekMs.push_back((wallSeconds() - start) * 1000.0);
    }
}

}  // namespace

PlaybackFigures measurePlayback(const std::string& path, int width, int height)
{
    PlaybackFigures figures;
    EndWatch watch;
    PlayerController player;
    player.setWindowSizeQuery([width, height] { return WindowSize{width, height}; });
    player.setPositionCallback(&EndWatch::record, &watch);
    if (player.open(path, DisplayMode::Automatic) != 1)
        return figures;

    // The probe's own polling on this thread is not the player's cost.
    const double cpuBefore = cpuSeconds() - threadCpuSeconds();
    const double start = wallSeconds();
    figures.firstPictureMs = timeFirstPicture(player);
    playToTheEnd(player, watch, figures, start);
    figures.playedSeconds = wallSeconds() - start;
    figures.cpuSeconds = cpuSeconds() - threadCpuSeconds() - cpuBefore;
    figures.ended = watch.ended;
    figures.peakResidentMiB = peakResidentMiB();

    player.play();
    timeSeeks(player, figures);
    player.stop();
    return figures;
}

}  // namespace movira::bench
