// Plays the four bench files (1080p, 720p and 480p with sound, 2160p H.264) through the player,
// headless, into the player's video area (661x334), and prints for each its cost and peak memory
// beside floors measured in the same run on one thread as fast as possible: decoding alone, and
// decoding scaled to the display size and shown as an overlay. Then, per file, what leaving out
// the loop filter of non-reference pictures saves and changes on screen, and the scaling filters'
// fidelity and cost at the file's display size. The 1080p file is also seeked, paused and timed
// for lip sync. Prints figures; asserts nothing.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_media.h"
#include "bench/loop_filter_skip.h"
#include "bench/playback_probe.h"
#include "bench/scaling_quality.h"
#include "bench/single_thread_floor.h"
#include "engine/demux/demuxer.h"
#include "engine/video/picture_scaler.h"
#include "engine/video/video_pipeline.h"

namespace movira::bench {

namespace {

constexpr double FramesPerSecond = 25.0;
constexpr const char* ExtraFile = "bench_2160p_hevc.mp4";
// Steady playback may cost this many times decoding alone, plus what scaling and showing the
// pictures cost on their own.
constexpr double SteadyDecodeFactor = 1.25;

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

double perMediaSecond(const FloorResult& floor)
{
    const double mediaSeconds = floor.pictures / FramesPerSecond;
    return mediaSeconds > 0 ? floor.cpuSeconds / mediaSeconds : NAN;
}

void printFloor(const char* name, const FloorResult& floor, double playbackCpuPerSecond)
{
    const double perSecond = perMediaSecond(floor);
    std::printf("  floor %-40s %6.3f CPU s per s (%d pictures%s); steady playback / floor = %.2f\n", name, perSecond,
                floor.pictures, floor.ok ? "" : ", FAILED", playbackCpuPerSecond / perSecond);
}

void printScaling(const std::string& path)
{
    std::printf("  scaling to the display size (PSNR of luma against an area-averaged and a Lanczos reference):\n");
    for (const ScalingResult& result : compareScaling(path, OutputWidth, OutputHeight))
        std::printf("    %-34s %6.2f dB  %6.2f dB  %6.2f CPU ms per picture\n", result.name.c_str(), result.psnr,
                    result.lanczosPsnr, result.cpuMsPerPicture);
}

void printLoopFilterSkip(const std::string& path)
{
    const LoopFilterSkipResult skip = compareLoopFilterSkip(path, OutputWidth, OutputHeight);
    if (!skip.ok) {
        std::printf("  loop filter of non-reference pictures left out: FAILED\n");
        return;
    }
    std::printf(
        "  loop filter of non-reference pictures left out (shown at %.2f of the picture's height): decoding "
        "%.3f instead of %.3f CPU s (%.1f %% less); shown pictures against a full decode %.1f dB, worst "
        "picture %.1f dB (%d pictures)\n",
        skip.shrink, skip.skippingCpuSeconds, skip.fullCpuSeconds,
        100.0 * (1.0 - skip.skippingCpuSeconds / skip.fullCpuSeconds), skip.psnr, skip.worstPsnr, skip.pictures);
}

void printByThread(const char* when, const std::map<std::string, double>& rates)
{
    std::printf("    %s, per second by thread:", when);
    for (const auto& [name, rate] : rates)
        std::printf(" %s %.1f;", name.c_str(), rate);
    std::printf("\n");
}

void printSeeksAndSync(const PlaybackFigures& playback)
{
    std::printf("  seek to first new picture drawn: median %.1f ms, max %.1f ms over %zu seeks:",
                percentile(playback.seekMs, 0.5), percentile(playback.seekMs, 1.0), playback.seekMs.size());
    for (double ms : playback.seekMs)
        std::printf(" %.1f", ms);
    std::printf("\n");
    const std::vector<double> drift = magnitudes(playback.audioMinusVideoMs);
    std::printf(
        "  |audio - video| once steady: median %.1f ms, 95th percentile %.1f ms over %zu samples "
        "(targets <= 15 ms, <= 30 ms); signed median %.1f ms\n",
        percentile(drift, 0.5), percentile(drift, 0.95), drift.size(), percentile(playback.audioMinusVideoMs, 0.5));
    std::printf(
        "  wake-ups (voluntary context switches): %.0f per second playing (%.1f per picture), %.1f per "
        "second paused\n",
        playback.wakeupsPerSecond, playback.wakeupsPerSecond / FramesPerSecond, playback.pausedWakeupsPerSecond);
    printByThread("paused", playback.pausedWakeupsByThread);
    std::printf(
        "  CPU while paused: %.2f %% of a core over 5 s (target <= 0.5 %%); peak resident memory after the "
        "seeks %.1f MiB\n",
        playback.pausedCpuShare * 100.0, playback.peakResidentAfterSeeksMiB);
}

void measureFile(const std::string& path, const char* label, bool anchor)
{
    const PlaybackFigures playback = measurePlayback(path, OutputWidth, OutputHeight, anchor);
    const int expected = static_cast<int>(std::lround(playback.mediaSeconds * FramesPerSecond));
    // Per second of media, as the floors are: a run stretched by a busy machine costs no less.
    const double cpuPerSecond = playback.mediaSeconds > 0 ? playback.cpuSeconds / playback.mediaSeconds : NAN;
    const double steadyPerSecond = playback.steadySeconds > 0 ? playback.steadyCpuSeconds / playback.steadySeconds
                                                              : NAN;
    std::printf("%s (%s):\n", label, path.c_str());
    std::printf(
        "  playback: %s after %.2f s; %.3f CPU s per s of media in all, %.3f steady; %d of %d pictures "
        "drawn, %d late; first picture %.1f ms after resume; peak resident memory %.1f MiB\n",
        playback.ended ? "ended" : "DID NOT END", playback.playedSeconds, cpuPerSecond, steadyPerSecond,
        playback.drawnPictures, expected, playback.latePictures, playback.firstPictureMs, playback.peakResidentMiB);
    printByThread("wake-ups in steady playback", playback.steadyWakeupsByThread);
    const FloorResult decode = measureFloor(path, FloorStage::Decode, OutputWidth, OutputHeight);
    const FloorResult scaled = measureFloor(path, FloorStage::ScaledOverlay, OutputWidth, OutputHeight);
    printFloor("decoding", decode, steadyPerSecond);
    printFloor("decoding + scaled to display + overlay", scaled, steadyPerSecond);
    const double target = SteadyDecodeFactor * perMediaSecond(decode) + perMediaSecond(scaled) - perMediaSecond(decode);
    std::printf(
        "  steady playback %.3f against its target %.3f CPU s per s (%.2f x decoding + the scaled overlay's "
        "own cost): %s; one decoding thread %s real time\n",
        steadyPerSecond, target, SteadyDecodeFactor, steadyPerSecond <= target ? "met" : "NOT MET",
        perMediaSecond(decode) < 1.0 ? "keeps" : "cannot keep");
    if (anchor)
        printSeeksAndSync(playback);
    printLoopFilterSkip(path);
    printScaling(path);
}

}  // namespace

int run(const std::string& folder)
{
    std::vector<std::string> names{ExtraFile};
    for (const BenchFile& file : BenchFiles)
        names.push_back(file.name);
    if (!haveMedia(folder, names, "--bench", "engine_bench"))
        return 1;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The dummy audio driver paces itself at about real time; the disk driver's whole-millisecond
    // delay per buffer would run the audio 1.5 % fast and skew the clock difference.
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::printf(
        "Movira engine benchmark: the bench files into %dx%d, %ld online CPUs; packet queues bounded at "
        "%d MiB, %d picture slots of display size; the player scales with %s\n",
        OutputWidth, OutputHeight, sysconf(_SC_NPROCESSORS_ONLN), MaxQueueBytes / (1024 * 1024), PictureRingCapacity,
        ScaleFilterName);
    bool anchor = true;
    for (const BenchFile& file : BenchFiles) {
        measureFile(folder + "/" + file.name, file.label, anchor);
        anchor = false;
        std::fflush(stdout);
    }
    const std::string extra = folder + "/" + ExtraFile;
    const PlaybackFigures playback = measurePlayback(extra, OutputWidth, OutputHeight, false);
    std::printf(
        "2160p HEVC (%s): %s after %.2f s, %.3f CPU s per s of media, %d pictures drawn, %d late, first "
        "picture %.1f ms, peak resident memory %.1f MiB\n",
        extra.c_str(), playback.ended ? "ended" : "DID NOT END", playback.playedSeconds,
        playback.mediaSeconds > 0 ? playback.cpuSeconds / playback.mediaSeconds : NAN, playback.drawnPictures,
        playback.latePictures, playback.firstPictureMs, playback.peakResidentMiB);
    return 0;
}

}  // namespace movira::bench

int main(int argc, char** argv)
{
    const std::optional<std::string> folder = movira::bench::mediaFolder(argc, argv, "engine_bench");
    return folder ? movira::bench::run(*folder) : 2;
}
