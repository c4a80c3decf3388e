// Plays into a real X window under a private X server, as the preview window does: the output
// window's id goes to SDL through SDL_WINDOWID.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/engine/player_harness.h"

// Xlib's macros (None, Bool, Status) clash with GoogleTest's names: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace movira::testing {
namespace {

constexpr int WindowWidth = 400;
constexpr int WindowHeight = 300;
// The output window's own background: a colour that neither a picture here nor the waveform has.
constexpr unsigned long Unpainted = 0xFF00FF;

// A private Xvfb on a display number it finds free itself, ended with the test. It is ready once
// it writes that number to the descriptor it was given (-displayfd). Started with posix_spawn, not
// fork: a fork of this many-threaded process may hang in the child under ThreadSanitizer.
class WindowTestServer {
public:
    WindowTestServer()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);  // dup2 leaves the copy open across exec
        std::string program = "Xvfb", displayFd = "-displayfd", three = "3", screen = "-screen", zero = "0",
                    geometry = "640x480x24", noReset = "-noreset", noListen = "-nolisten", tcp = "tcp";
        char* arguments[] = {program.data(),  displayFd.data(), three.data(),    screen.data(), zero.data(),
                             geometry.data(), noReset.data(),   noListen.data(), tcp.data(),    nullptr};
        if (posix_spawnp(&server_, "Xvfb", &actions, nullptr, arguments, environ) != 0)
            server_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (server_ > 0)
            name_ = readDisplayNumber(fds[0]);
        close(fds[0]);
    }
    ~WindowTestServer()
    {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    WindowTestServer(const WindowTestServer&) = delete;
    WindowTestServer& operator=(const WindowTestServer&) = delete;

    // ":N", empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    // The number and its newline, within a generous deadline; empty when the server ended first.
    static std::string readDisplayNumber(int fd)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        std::string number;
        for (char c = 0; c != '\n';) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            pollfd descriptor{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&descriptor, 1, int(left.count())) <= 0 || read(fd, &c, 1) != 1)
                return {};
            if (c != '\n')
                number += c;
        }
        return number.empty() ? std::string() : ":" + number;
    }

    pid_t server_ = 0;
    std::string name_;
};

// Counts the pixels of the window that are neither black nor the window's own background.
int drawnPixels(Display* display, Window window)
{
    XImage* image = XGetImage(display, window, 0, 0, WindowWidth, WindowHeight, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int count = 0;
    for (int y = 0; y < WindowHeight; y += 4)
        for (int x = 0; x < WindowWidth; x += 4) {
            const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
            count += pixel != 0 && pixel != Unpainted;
        }
    XDestroyImage(image);
    return count;
}

// Counts the pixels of the window (one in 16) that still show its own background.
int unpaintedPixels(Display* display, Window window)
{
    XImage* image = XGetImage(display, window, 0, 0, WindowWidth, WindowHeight, AllPlanes, ZPixmap);
    if (!image)
        return WindowWidth * WindowHeight;
    int count = 0;
    for (int y = 0; y < WindowHeight; y += 4)
        for (int x = 0; x < WindowWidth; x += 4)
            count += (XGetPixel(image, x, y) & 0xFFFFFF) == Unpainted;
    XDestroyImage(image);
    return count;
}

// What the window shows at one place.
struct Colour {
    int red, green, blue;
};

Colour colourAt(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return {-1, -1, -1};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)};
}

bool near(int value, int expected)
{
    return std::abs(value - expected) <= 24;
}

// The generated cover is a 64 × 64 gradient from red to green over a constant blue of 160: scaled
// to fit the 400 × 300 window it fills a 300 × 300 square in the middle, black on either side.
bool showsTheCover(Display* display, Window window)
{
    const Colour middle = colourAt(display, window, WindowWidth / 2, WindowHeight / 2);
    const Colour nearTopLeft = colourAt(display, window, 60, 10);
    const Colour left = colourAt(display, window, 20, WindowHeight / 2);
    const Colour right = colourAt(display, window, WindowWidth - 20, WindowHeight / 2);
    auto black = [](const Colour& c) { return c.red == 0 && c.green == 0 && c.blue == 0; };
    return near(middle.red, 128) && near(middle.green, 128) && near(middle.blue, 160) && near(nearTopLeft.red, 8) &&
           near(nearTopLeft.green, 8) && near(nearTopLeft.blue, 160) && black(left) && black(right);
}

// Waits until the condition holds; false after a generous deadline.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A plain X window, the engine's output window.
class PlayerWindowTest : public PlayerTest {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(server_.name().empty()) << "no private X server could be started";
        display_ = XOpenDisplay(server_.name().c_str());
        ASSERT_NE(display_, nullptr) << "cannot connect to " << server_.name();
        setenv("DISPLAY", server_.name().c_str(), 1);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, WindowWidth, WindowHeight, 0, 0,
                                      Unpainted);
        XMapWindow(display_, window_);
        XSync(display_, False);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        player_.setOutputWindow(window_);
        player_.setWindowSizeQuery([] { return WindowSize{WindowWidth, WindowHeight}; });
    }
    void TearDown() override
    {
        player_.stop();
        if (display_) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }

    // Paints the window's own background over everything, as an expose of the window does.
    void clearWindow()
    {
        XClearWindow(display_, window_);
        XSync(display_, False);
    }

    WindowTestServer server_;
    Display* display_ = nullptr;
    Window window_ = 0;
};

// Reaches the end from its last second: what the end does is judged, not the file's middle.
bool playToTheEndFromTheLastSecond(PlayerController& player, ReportLog& log, double duration)
{
    player.seekTo(static_cast<int>(duration) - 1, static_cast<int>(duration));
    return log.waitForEnd(duration, 30s);
}

TEST_F(PlayerWindowTest, PicturesAppearInTheOutputWindow)
{
    const double duration = start("h264_aac.mp4");
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.kind == PlayerReport::FirstPicture; }, 30s));
    EXPECT_TRUE(eventually([&] { return drawnPixels(display_, window_) > WindowWidth * WindowHeight / 16 / 4; }))
        << "no picture was drawn into the window";
    EXPECT_TRUE(playToTheEndFromTheLastSecond(player_, log_, duration));
}

// A song's cover picture is shown, scaled to fit, from the start and for the whole song: when
// something paints over it, and after a seek, it comes back.
TEST_F(PlayerWindowTest, ASongShowsItsCoverForTheWholeSong)
{
    // What the window shows is judged, not its pace: the song plays at about twice real time, which
    // still leaves it half a minute, time enough for every look at the window on a slow machine.
    setenv("SDL_DISKAUDIODELAY", "10", 1);
    const double duration = start("long_cover.mp3");
    EXPECT_TRUE(eventually([&] { return showsTheCover(display_, window_); })) << "the cover was not shown";
    clearWindow();
    EXPECT_TRUE(eventually([&] { return showsTheCover(display_, window_); })) << "the cover did not come back";
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 5.0; }, 30s));
    clearWindow();
    player_.seekTo(40, static_cast<int>(duration));
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 41.0; }, 30s));
    EXPECT_TRUE(eventually([&] { return showsTheCover(display_, window_); })) << "no cover after the seek";
    EXPECT_TRUE(playToTheEndFromTheLastSecond(player_, log_, duration));
}

// A sound too short for the waveform to have a screenful of samples leaves no part of the window
// unpainted: at worst it is black.
TEST_F(PlayerWindowTest, ASoundTooShortForAWaveformLeavesNoUnpaintedArea)
{
    const double duration = start("blip.wav");
    ASSERT_TRUE(log_.waitForEnd(duration, 30s));
    EXPECT_TRUE(eventually([&] { return unpaintedPixels(display_, window_) == 0; }))
        << unpaintedPixels(display_, window_) << " of " << WindowWidth * WindowHeight / 16 << " pixels unpainted";
}

// The waveform is drawn in the format the device plays, which the launch environment may force:
// a mono song on a stereo device shows two channels, one above the other with a blue line between
// them; a stereo song on a mono device shows one, around the window's middle row.
struct WaveformCase {
    const char* name;
    const char* file;
    const char* deviceChannels;
    int bands;
};

void PrintTo(const WaveformCase& tested, std::ostream* out)
{
    *out << tested.name;
}

// Whether the window shows the waveform of a tone in `bands` channels: a blue line across the
// window between each two, and the tone's columns touching each band's centre line in most columns.
bool showsWaveformBands(Display* display, Window window, int bands)
{
    XImage* image = XGetImage(display, window, 0, 0, WindowWidth, WindowHeight, AllPlanes, ZPixmap);
    if (!image)
        return false;
    auto colour = [image](int x, int y) { return XGetPixel(image, x, y) & 0xFFFFFF; };
    const int bandHeight = WindowHeight / bands;
    int blueRows = 0;
    for (int y = 0; y < WindowHeight; ++y)
        blueRows += colour(0, y) == 0x0000FF && colour(WindowWidth / 2, y) == 0x0000FF;
    bool tonesAtTheCentres = true;
    for (int band = 0; band < bands; ++band) {
        const int centre = band * bandHeight + bandHeight / 2;
        int touching = 0;
        for (int x = 0; x < WindowWidth; ++x)
            touching += colour(x, centre) == 0xFFFFFF || colour(x, centre - 1) == 0xFFFFFF;
        tonesAtTheCentres = tonesAtTheCentres && touching > WindowWidth / 2;
    }
    bool separators = true;
    for (int band = 1; band < bands; ++band)
        for (int x = 0; x < WindowWidth; x += 8)
            separators = separators && colour(x, band * bandHeight) == 0x0000FF;
    XDestroyImage(image);
    return tonesAtTheCentres && separators && blueRows == bands - 1;
}

class WaveformChannels : public PlayerWindowTest, public ::testing::WithParamInterface<WaveformCase> {};

TEST_P(WaveformChannels, AreTheDevicesNotTheFiles)
{
    setenv("SDL_AUDIO_CHANNELS", GetParam().deviceChannels, 1);
    start(GetParam().file);
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 1.0; }, 30s));
    EXPECT_TRUE(eventually([&] { return showsWaveformBands(display_, window_, GetParam().bands); }))
        << "no waveform of " << GetParam().bands << " channels";
    player_.stop();
}

INSTANTIATE_TEST_SUITE_P(Devices, WaveformChannels,
                         ::testing::Values(WaveformCase{"MonoSongOnAStereoDevice", "tone_mono_44k.mp3", "2", 2},
                                           WaveformCase{"StereoSongOnAMonoDevice", "audio_only.wav", "1", 1}),
                         [](const ::testing::TestParamInfo<WaveformCase>& tested) {
                             return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace movira::testing
