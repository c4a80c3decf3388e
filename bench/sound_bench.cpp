// Plays the flash-and-beep medium through a private PulseAudio server into a window of a private
// X server (under the window manager MOVIRA_TEST_WINDOW_MANAGER names, if any), twenty previews,
// and prints for each: |A-V| at the first, second and fifth flash (the beep as the sink played it
// against the flash as the screen showed it), the largest pitch error of the steady tone between
// beeps (the stretch the audio used), and, after a suspend of the sink for 3 s, the time from the
// resumed sink to sound; then the worst of each column. Beside them the same previews on the silent
// output (no sound device), whose offsets are the engine's own clocks, as nothing is heard.
// Prints figures; asserts nothing.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_media.h"
#include "engine/player/player_controller.h"
#include "tools/sound_check/av_offsets.h"
#include "tools/sound_check/flash_watch.h"
#include "tools/sound_check/pulse_server.h"
#include "tools/sound_check/sink_recording.h"
#include "tools/sound_check/sound_analysis.h"
#include "tools/x_server/private_x_server.h"
#include "tools/x_server/test_window_manager.h"

namespace movira::bench {
namespace {

constexpr int Previews = 20;
constexpr int Width = 320, Height = 240;
constexpr int BarRow = 15;
constexpr int JudgedFlashes[] = {0, 1, 4};
constexpr double ToneFrequency = 440.0;

bool waitFor(const std::function<bool()>& condition, double seconds = 20.0)
{
    const double deadline = wallSeconds() + seconds;
    while (!condition()) {
        if (wallSeconds() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The largest relative error of the tone's pitch between the beeps, in percent.
double worstPitchError(const test::SinkRecording::Take& take)
{
    const std::vector<size_t> beeps = test::loudOnsets(take.samples, test::PulseServer::SampleRate, 0.35, 0.5);
    double worst = 0.0;
    for (size_t i = 0; i + 1 < beeps.size(); ++i) {
        const size_t begin = beeps[i] + test::PulseServer::SampleRate / 10;
        const size_t end = beeps[i + 1] - test::PulseServer::SampleRate / 20;
        if (end <= begin)
            continue;
        const double frequency = test::toneFrequency(take.samples, begin, end, test::PulseServer::SampleRate);
        worst = std::max(worst, std::fabs(frequency / ToneFrequency - 1.0) * 100.0);
    }
    return worst;
}

struct Figures {
    double offsets[3] = {NAN, NAN, NAN};  // ms
    double pitch = NAN;                   // % worst
    double backAfterResume = NAN;         // s
    bool measured = false;                // the worst row holds a preview's figures
};

class Bench {
public:
    Bench(const std::string& media, Window window, const std::string& display)
        : media_(media), window_(window), display_(display)
    {
    }

    Figures throughServer(test::PulseServer& server)
    {
        Figures figures;
        test::SinkRecording recording(server);
        if (!recording.waitUntilRecording())
            return figures;
        test::FlashWatch watch(display_, window_, BarRow, Width);
        PlayerController player;
        start(player, "pulse");
        if (!waitFor([&] { return watch.flashes().size() >= 6; }))
            return figures;
        const double lastFlash = watch.flashes().back().notAfter;
        waitFor([&] {
            const auto take = recording.take();
            return !take.playedAt.empty() && take.playedAt.back() > lastFlash + 0.2;
        });
        const std::vector<test::AvOffset> offsets = test::avOffsets(watch.flashes(), recording.take());
        for (int i = 0; i < 3; ++i)
            if (JudgedFlashes[i] < int(offsets.size()))
                figures.offsets[i] = std::fabs(offsets[JudgedFlashes[i]].seconds) * 1000;
        figures.pitch = worstPitchError(recording.take());
        server.suspendSink(true);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        server.suspendSink(false);
        const double resumed = test::steadySeconds();
        if (waitFor([&] { return test::firstSoundAfter(recording.take(), resumed).has_value(); }, 10.0))
            figures.backAfterResume = *test::firstSoundAfter(recording.take(), resumed) - resumed;
        player.stop();
        return figures;
    }

    // Nothing is heard: the offsets are the engine's audio clock against its video clock at the
    // moments the flashes were seen.
    Figures silent()
    {
        Figures figures;
        test::FlashWatch watch(display_, window_, BarRow, Width);
        PlayerController player;
        start(player, "none");
        std::vector<double> differences;
        size_t seen = 0;
        waitFor([&] {
            const size_t now = watch.flashes().size();
            if (now > seen && player.hasFile()) {
                seen = now;
                const PlaybackReadings readings = player.readings();
                differences.push_back(readings.audioClock - readings.masterClock);
            }
            return seen >= 6;
        });
        for (int i = 0; i < 3; ++i)
            if (JudgedFlashes[i] < int(differences.size()))
                figures.offsets[i] = std::fabs(differences[JudgedFlashes[i]]) * 1000;
        player.stop();
        return figures;
    }

private:
    void start(PlayerController& player, const char* driver)
    {
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        player.setWindowSizeQuery([] { return WindowSize{Width, Height}; });
        player.setOutputWindow(window_);
        player.open(media_, DisplayMode::Automatic);
        player.setPaused(Paused::No);
    }

    std::string media_;
    Window window_;
    std::string display_;
};

void printRow(const char* output, int preview, const Figures& f)
{
    std::printf("%-8s %3d  %8.1f %8.1f %8.1f   %8.3f   %8.2f\n", output, preview, f.offsets[0], f.offsets[1],
                f.offsets[2], f.pitch, f.backAfterResume);
}

// A figure that could not be measured (NaN) stays NaN in the worst row, so that it is not hidden.
void keepWorst(Figures& worst, const Figures& figures)
{
    const auto worse = [](double& kept, double value, bool first) {
        kept = first ? value : (std::isnan(kept) || std::isnan(value) ? NAN : std::max(kept, value));
    };
    const bool first = !worst.measured;
    for (int i = 0; i < 3; ++i)
        worse(worst.offsets[i], figures.offsets[i], first);
    worse(worst.pitch, figures.pitch, first);
    worse(worst.backAfterResume, figures.backAfterResume, first);
    worst.measured = true;
}

}  // namespace
}  // namespace movira::bench

int main(int argc, char** argv)
{
    using namespace movira::bench;
    const std::optional<std::string> folder = mediaFolder(argc, argv, "sound_bench");
    if (!folder || !haveMedia(*folder, {"flash_beep.mkv"}, "--bench", "sound_bench"))
        return 1;
    static movira::PrivateXServer xServer;
    if (!xServer.running()) {
        std::fprintf(stderr, "sound_bench: %s\n", xServer.error().c_str());
        return 1;
    }
    XInitThreads();
    static movira::test::TestWindowManager windowManager;
    if (!windowManager.ready()) {
        std::fprintf(stderr, "sound_bench: %s\n", windowManager.error().c_str());
        return 1;
    }
    Display* display = XOpenDisplay(xServer.displayName().c_str());
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, Width, Height, 0, 0, 0);
    XMapRaised(display, window);
    XSync(display, False);
    // A window manager maps the window in its own time; the flashes are read from it once shown.
    if (!waitFor([&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
        })) {
        std::fprintf(stderr, "sound_bench: the window was never shown\n");
        return 1;
    }
    movira::test::PulseServer server;
    if (!server.running()) {
        std::fprintf(stderr, "sound_bench: %s\n", server.error().c_str());
        return 1;
    }
    Bench bench(*folder + "/flash_beep.mkv", window, xServer.displayName());
    std::printf("load average %.1f\n", loadAverage());
    std::printf("output  prev  |A-V| 1st  2nd (ms)  5th      pitch err %%  sound after resume (s)\n");
    Figures worstPulse, worstSilent;
    for (int preview = 0; preview < Previews; ++preview) {
        const Figures figures = bench.throughServer(server);
        printRow("pulse", preview, figures);
        keepWorst(worstPulse, figures);
    }
    for (int preview = 0; preview < Previews; ++preview) {
        const Figures figures = bench.silent();
        printRow("silent", preview, figures);
        keepWorst(worstSilent, figures);
    }
    printRow("pulse", -1, worstPulse);
    printRow("silent", -1, worstSilent);
    std::printf("(-1: the worst of the previews; nan: not measured, or missing in some preview)\n");
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
