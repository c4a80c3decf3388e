/*
 * Plays a file through the player controller and gathers timing, CPU, wakeup and memory figures.
 * The probing thread steers the player and polls its readings, while the player's reports come
 * through a callback that sets atomics in a shared watch. The order matters: the resident peak is
 * reset before the player exists, playback runs to its end or a time limit, and only then come the
 * optional seeks and the pause.
 */
#include "bench/playback_probe.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

#include "bench/bench_clock.h"
#include "bench/process_memory.h"
#include "engine/player/player_controller.h"

namespace movira::bench {

namespace {

using namespace std::chrono_literals;

constexpr double SteadyAfterSeconds = 2.0;
constexpr double GiveUpSeconds = 60.0;
constexpr double PausedSeconds = 5.0;
// Seconds into the file, mixing jumps forward and back.
constexpr int SeekTargets[] = {12, 4, 16, 8, 2, 10};

struct EndWatch {
    std::atomic<bool> ended{false};
    std::atomic<double> duration{0.0};

    static void record(void* watch, PlayerReport kind, double, double duration)
    {
        auto* self = static_cast<EndWatch*>(watch);
        if (kind == PlayerReport::Opened)
            self->duration = duration;
        else if (kind == PlayerReport::Ended)
            self->ended = true;
    }
};

// The player's use of the machine so far: the whole process less this probing thread.
struct PlayerUsage {
    double cpu;
    long wakeups;

    // The counters run from the start of the process, so only the difference of two readings is of
    // use. Taking off the probe's share keeps its own polling, up to thousands of wakeups a
    // second, out of the figures.
    static PlayerUsage now()
    {
        const ProcessUsage process = processUsage();
        const ProcessUsage probe = threadUsage();
        return {process.cpuSeconds - probe.cpuSeconds, process.voluntarySwitches - probe.voluntarySwitches};
    }
};

// Per second between two readings of threadWakeups(), for the threads alive at both.
std::map<std::string, double> wakeupRates(const std::map<std::string, long>& before,
                                          const std::map<std::string, long>& after, double seconds)
{
    // A thread seen only in the later reading has no starting count and is left out. A count going
    // from 100 to 440 over 17 s gives 20 wakeups a second.
    std::map<std::string, double> rates;
    for (const auto& [name, count] : after)
        if (auto earlier = before.find(name); earlier != before.end() && seconds > 0)
            rates[name] = double(count - earlier->second) / seconds;
    return rates;
}

int drawnCount(const PlayerController& player)
{
    return player.readings().picturesDrawn;
}

// Milliseconds from unpausing to the first drawn picture, opening not included, known to about one
// poll of 200 µs. If no picture comes, the result is about 60000.
double timeFirstPicture(PlayerController& player)
{
    const double start = wallSeconds();
    player.setPaused(Paused::No);
    while (drawnCount(player) == 0 && wallSeconds() - start < GiveUpSeconds)
        std::this_thread::sleep_for(200us);
    return (wallSeconds() - start) * 1000.0;
}

// Polls until the end report or the time limit, counted from `start`. The first two seconds stay
// out of the steady figures and the clock samples; a file that ends sooner leaves them untouched.
void playToTheEnd(PlayerController& player, const EndWatch& watch, PlaybackFigures& figures, double start)
{
    std::optional<PlayerUsage> steadyFrom;
    double steadyStart = 0;
    std::map<std::string, long> threadsAtSteadyStart;
    bool threadsCounted = false;
    while (!watch.ended && wallSeconds() - start < GiveUpSeconds) {
        std::this_thread::sleep_for(20ms);
        if (wallSeconds() - start < SteadyAfterSeconds)
            continue;
        if (!steadyFrom) {
            steadyFrom = PlayerUsage::now();
            steadyStart = wallSeconds();
            threadsAtSteadyStart = threadWakeups();
        }
        // A second before the end, while every thread of the playback still runs.
        if (!threadsCounted && watch.duration > 0 && wallSeconds() - start >= watch.duration - 1.0) {
            // In a 20 s file this covers roughly second 2 to second 19.
            figures.steadyWakeupsByThread = wakeupRates(threadsAtSteadyStart, threadWakeups(),
                                                        wallSeconds() - steadyStart);
            threadsCounted = true;
        }
        const PlaybackReadings now = player.readings();
        // NaN in either clock makes the difference NaN, and the sample is dropped.
        const double difference = now.audioClock - now.videoClock;
        if (!std::isnan(difference))
            figures.audioMinusVideoMs.push_back(difference * 1000.0);
    }
    if (steadyFrom) {
        figures.steadyCpuSeconds = PlayerUsage::now().cpu - steadyFrom->cpu;
        figures.steadySeconds = wallSeconds() - steadyStart;
    }
}

// range: the file's duration in whole seconds, as the slider's range.
void timeSeeks(PlayerController& player, int range, PlaybackFigures& figures)
{
    for (int target : SeekTargets) {
        std::this_thread::sleep_for(700ms);
        while (player.isSeekPending())
            std::this_thread::sleep_for(1ms);
        // Read once no seek is pending, so that a later change of serial belongs to this seek.
        const int oldSerial = player.readings().videoQueueSerial;
        const double start = wallSeconds();
        player.seekTo(target, range);
        auto drawn = [&] {
            const PlaybackReadings now = player.readings();
            // With an old serial of 3, a queue at 4 and a drawn serial of 3, the picture on screen
            // is still from before the seek; the wait ends when both are 4.
            return now.videoQueueSerial != oldSerial && now.picturePipeline && now.drawnSerial == now.videoQueueSerial;
        };
        while (!drawn() && wallSeconds() - start < 5.0)
            std::this_thread::sleep_for(200us);
        figures.seekMs.push_back((wallSeconds() - start) * 1000.0);
    }
}

void measurePause(PlayerController& player, PlaybackFigures& figures)
{
    player.setPaused(Paused::Yes);
    std::this_thread::sleep_for(500ms);  // what was in flight settles
    const PlayerUsage before = PlayerUsage::now();
    const std::map<std::string, long> threadsBefore = threadWakeups();
    const double start = wallSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(PausedSeconds));
    const PlayerUsage after = PlayerUsage::now();
    // The sleep may overrun, so the rates divide by the measured span. 0.05 CPU seconds over 5 s
    // give a share of 0.01.
    const double seconds = wallSeconds() - start;
    figures.pausedWakeupsByThread = wakeupRates(threadsBefore, threadWakeups(), seconds);
    figures.pausedCpuShare = (after.cpu - before.cpu) / seconds;
    figures.pausedWakeupsPerSecond = double(after.wakeups - before.wakeups) / seconds;
}

}  // namespace

PlaybackFigures measurePlayback(const std::string& path, int width, int height, bool withSeeks)
{
    PlaybackFigures figures;
    resetResidentPeak();
    // Must outlive the player, which is given its address for the callback; locals are destroyed
    // in reverse order, so it is declared first.
    EndWatch watch;
    PlayerController player;
    player.setWindowSizeQuery([width, height] { return WindowSize{width, height}; });
    player.setPositionCallback(&EndWatch::record, &watch);
    if (player.open(path, DisplayMode::Automatic) != 1)
        return figures;

    const PlayerUsage before = PlayerUsage::now();
    const double start = wallSeconds();
    figures.firstPictureMs = timeFirstPicture(player);
    playToTheEnd(player, watch, figures, start);
    figures.playedSeconds = wallSeconds() - start;
    const PlayerUsage after = PlayerUsage::now();
    figures.cpuSeconds = after.cpu - before.cpu;
    figures.wakeupsPerSecond = double(after.wakeups - before.wakeups) / figures.playedSeconds;
    figures.ended = watch.ended;
    figures.mediaSeconds = watch.duration;
    if (const PlaybackReadings now = player.readings(); now.picturePipeline) {
        figures.drawnPictures = now.picturesDrawn;
        figures.latePictures = now.picturesLate;
    }
    // Read before the seeks, so that their memory does not count here. The later figure covers the
    // whole run, as the peak is not reset in between.
    figures.peakResidentMiB = residentPeakMiB(getpid()).value_or(0.0);

    if (withSeeks) {
        player.play();
        timeSeeks(player, static_cast<int>(watch.duration), figures);
        measurePause(player, figures);
        figures.peakResidentAfterSeeksMiB = residentPeakMiB(getpid()).value_or(0.0);
    }
    player.stop();
    return figures;
}

}  // namespace movira::bench
