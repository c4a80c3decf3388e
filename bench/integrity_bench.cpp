// The integrity check of long full-HD files: the time from the start of the check to its first
// verdict (from the key frames) and to its final one, while the file plays headless through the
// player controller, beside a floor measured in the same run: the same check on an idle player at
// normal priority. Then the cost of each reading of the pass at 1080p and 4K, CPU and peak memory,
// beside a plain decode of the same file on one thread. Prints figures; asserts nothing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "bench/bench_clock.h"
#include "bench/bench_media.h"
#include "bench/plain_decoding.h"
#include "engine/core/av_headers.h"
#include "engine/integrity/integrity_pass.h"
#include "engine/integrity/integrity_scan.h"
#include "engine/player/player_controller.h"

namespace movira::bench {
namespace {

using namespace std::chrono_literals;

constexpr const char* LongFiles[] = {"long_1min_1080p.mp4", "long_10min_1080p.mp4"};
constexpr const char* CostFiles[] = {"bench_1080p_camera.mp4", "bench_2160p_h264.mp4"};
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
    std::printf(
        "  %-40s first verdict %6.2f s, final %6.2f s (class %d, playable %d/1000), process CPU %.2f s, "
        "load average %.2f\n",
        what, times.firstVerdict, times.finalVerdict, int(times.verdict.verdictClass), times.verdict.playableShare,
        times.scanCpu, loadAverage());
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

// A figure of /proc/self/status, in KiB.
long statusKib(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

struct Cost {
    double cpuSeconds;
    long peakKib;  // above the resident memory at the start
};

// Runs `work` on this thread and measures its CPU and the peak of resident memory it adds (the
// kernel's peak mark is reset first).
Cost costOf(const std::function<void()>& work)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKib("VmRSS");
    const double cpuStart = threadUsage().cpuSeconds;
    work();
    return {threadUsage().cpuSeconds - cpuStart, statusKib("VmHWM") - before};
}

// Every frame of the best video and audio streams decoded on one thread, nothing converted: the floor.
void decodePlainly(const std::string& path)
{
    FormatContextPtr input = openProbedInput(path);
    if (!input)
        return;
    const int streams[2] = {av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
                            av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)};
    const CodecContextPtr codecs[2] = {openSingleThreadDecoder(*input, streams[0]),
                                       openSingleThreadDecoder(*input, streams[1])};
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    auto drain = [&frame](AVCodecContext* codec, const AVPacket* sent) {
        avcodec_send_packet(codec, sent);
        while (avcodec_receive_frame(codec, frame.get()) >= 0)
            av_frame_unref(frame.get());
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        for (int i = 0; i < 2; ++i)
            if (codecs[i] && packet->stream_index == streams[i])
                drain(codecs[i].get(), packet.get());
        av_packet_unref(packet.get());
    }
    for (const CodecContextPtr& codec : codecs)
        if (codec)
            drain(codec.get(), nullptr);
}

void passOnce(const std::string& path, IntegrityPass::Depth depth)
{
    const std::atomic<bool> stop{false};
    IntegrityPass pass(path, stop);
    pass.run(depth, [](int) { return true; });
}

void measureCost(const std::string& path)
{
    std::printf("%s\n", path.c_str());
    const Cost floor = costOf([&] { decodePlainly(path); });
    std::printf("  %-46s CPU %6.2f s, peak memory +%6.1f MiB\n", "floor: plain decode, one thread", floor.cpuSeconds,
                floor.peakKib / 1024.0);
    const Cost keys = costOf([&] { passOnce(path, IntegrityPass::Depth::KeyFrames); });
    std::printf("  %-46s CPU %6.2f s, peak memory +%6.1f MiB\n", "pass: key frames and every audio frame",
                keys.cpuSeconds, keys.peakKib / 1024.0);
    const Cost all = costOf([&] { passOnce(path, IntegrityPass::Depth::AllFrames); });
    std::printf("  %-46s CPU %6.2f s, peak memory +%6.1f MiB\n", "pass: every frame", all.cpuSeconds,
                all.peakKib / 1024.0);
}

}  // namespace

int run(const std::string& folder)
{
    if (!haveMedia(folder, {CostFiles[0], CostFiles[1]}, "--bench", "integrity_bench"))
        return 1;
    std::printf("Cost of the integrity pass beside a plain decode (each on this thread, one after the other)\n");
    for (const char* file : CostFiles)
        measureCost(folder + "/" + file);
    if (!haveMedia(folder, {LongFiles[0], LongFiles[1]}, "--long", "integrity_bench"))
        return 1;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::printf(
        "Movira integrity benchmark, %ld online CPUs (targets: final verdict within 2 s for one minute, "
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
