// Plays the generated 1920x1080 camera-like file through the player, headless, into the player's
// video area (661x334), and prints its cost beside floors measured in the same run: decoding alone,
// decoding plus conversion, decoding plus conversion plus showing each picture as an overlay of
// the picture's size, and the same scaled to the display size first, all on one thread as fast as
// possible; then plays the 3840x2160 H.264 and HEVC files. Prints figures; asserts nothing.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_media.h"
#include "bench/playback_probe.h"
#include "engine/demux/demuxer.h"
#include "engine/video/video_pipeline.h"
#include "bench/scaling_quality.h"
#include "bench/single_thread_floor.h"

namespace movira::bench {

namespace {

constexpr int OutputWidth = 661;
constexpr int OutputHeight = 334;
constexpr double FramesPerSecond = 25.0;
constexpr const char* BenchFile = "bench_1080p_camera.mp4";
constexpr const char* LargeFiles[] = {"bench_2160p_h264.mp4", "bench_2160p_hevc.mp4"};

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

void printScaling(const std::string& path)
{
    std::printf("scaling to the display size (PSNR of luma against an area-averaged reference):\n");
    for (const ScalingResult& result : compareScaling(path, OutputWidth, OutputHeight))
        std::printf("  %-34s %6.2f dB  %6.2f CPU ms per picture\n", result.name.c_str(), result.psnr,
                    result.cpuMsPerPicture);
    std::printf("  the player scales with swscale bilinear: the cheapest filter at least as faithful as the stretch\n");
}

void printLarge(const std::string& path)
{
    const PlaybackFigures playback = measurePlayback(path, OutputWidth, OutputHeight, false);
    const int expected = static_cast<int>(std::lround(10.0 * FramesPerSecond));
    std::printf("%s: %s after %.2f s, %.3f CPU s per s of media, %d of %d pictures drawn (%d not drawn), %d late "
                "(target 0 late for H.264), first picture %.1f ms\n",
                path.c_str(), playback.ended ? "ended" : "DID NOT END", playback.playedSeconds,
                playback.mediaSeconds > 0 ? playback.cpuSeconds / playback.mediaSeconds : NAN,
                playback.drawnPictures, expected, std::max(expected - playback.drawnPictures, 0),
                playback.latePictures, playback.firstPictureMs);
}

int run(const std::string& folder)
{
    const std::string path = folder + "/" + BenchFile;
    if (!haveMedia(folder, {BenchFile, LargeFiles[0], LargeFiles[1]}, "--bench", "engine_bench"))
        return 1;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The dummy audio driver paces itself at about real time; the disk driver's whole-millisecond
    // delay per buffer would run the audio 1.5 % fast and skew the clock difference.
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::printf("Movira engine benchmark: %s into %dx%d, %ld online CPUs\n", path.c_str(), OutputWidth, OutputHeight,
                sysconf(_SC_NPROCESSORS_ONLN));
    const PlaybackFigures playback = measurePlayback(path, OutputWidth, OutputHeight, true);
    // Per second of media, as the floors are: a run stretched by a busy machine costs no less.
    const double cpuPerSecond = playback.mediaSeconds > 0 ? playback.cpuSeconds / playback.mediaSeconds : NAN;
    std::printf("playback: %s after %.2f s, %.2f CPU s = %.3f CPU s per s of the %.0f s file; %d pictures drawn, "
                "%d late\n",
                playback.ended ? "ended" : "DID NOT END", playback.playedSeconds, playback.cpuSeconds, cpuPerSecond,
                playback.mediaSeconds, playback.drawnPictures, playback.latePictures);

    const FloorResult decode = measureFloor(path, FloorStage::Decode, OutputWidth, OutputHeight);
    const FloorResult convert = measureFloor(path, FloorStage::Convert, OutputWidth, OutputHeight);
    const FloorResult overlay = measureFloor(path, FloorStage::Overlay, OutputWidth, OutputHeight);
    const FloorResult scaled = measureFloor(path, FloorStage::ScaledOverlay, OutputWidth, OutputHeight);
    std::printf("floors (one thread, as fast as possible, same file and size):\n");
    printFloor("decoding", decode, cpuPerSecond);
    printFloor("decoding + YUV 4:2:0", convert, cpuPerSecond);
    printFloor("decoding + YUV 4:2:0 + YV12 overlay", overlay, cpuPerSecond);
    printFloor("decoding + scaled to display + overlay", scaled, cpuPerSecond);
    std::printf("  targets: playback at most 1.40 x decoding and at most 0.85 x the overlay floor\n");
    printScaling(path);

    std::printf("first picture drawn after resume: %.1f ms (target <= 60 ms)\n", playback.firstPictureMs);
    std::printf("seek to first new picture drawn: median %.1f ms, max %.1f ms over %zu seeks:",
                percentile(playback.seekMs, 0.5), percentile(playback.seekMs, 1.0), playback.seekMs.size());
    for (double ms : playback.seekMs)
        std::printf(" %.1f", ms);
    std::printf("\n");
    const std::vector<double> drift = magnitudes(playback.audioMinusVideoMs);
    std::printf("|audio - video| once steady: median %.1f ms, 95th percentile %.1f ms over %zu samples "
                "(targets <= 15 ms, <= 30 ms); signed median %.1f ms\n",
                percentile(drift, 0.5), percentile(drift, 0.95), drift.size(),
                percentile(playback.audioMinusVideoMs, 0.5));
    std::printf("wake-ups (voluntary context switches) per second: %.0f playing, %.1f paused\n",
                playback.wakeupsPerSecond, playback.pausedWakeupsPerSecond);
    std::printf("CPU while paused: %.2f %% of a core over 5 s (target <= 0.5 %%)\n", playback.pausedCpuShare * 100.0);
    std::printf("peak resident memory: %.1f MiB after playing, %.1f MiB after the seeks (target <= 90 MiB); "
                "packet queues bounded at %d MiB, %d picture slots of display size\n",
                playback.peakResidentMiB, playback.peakResidentAfterSeeksMiB, MaxQueueBytes / (1024 * 1024),
                PictureRingCapacity);
    for (const char* name : LargeFiles)
        printLarge(folder + "/" + name);
    return 0;
}

}  // namespace movira::bench

int main(int argc, char** argv)
{
    const std::optional<std::string> folder = movira::bench::mediaFolder(argc, argv, "engine_bench");
    return folder ? movira::bench::run(*folder) : 2;
}
