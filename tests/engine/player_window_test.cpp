// Plays into a real X window under a private X server, as the preview window does: the output
// window's id goes to SDL through SDL_WINDOWID.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

// A private Xvfb on the first free display number below 10, ended with the test.
class PrivateXServer {
public:
    PrivateXServer()
    {
        for (int number = 1; number < 10 && !display_; ++number) {
            if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0
                || access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
                continue;
            name_ = ":" + std::to_string(number);
            start();
        }
    }
    ~PrivateXServer()
    {
        if (display_)
            XCloseDisplay(display_);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    Display* display() const { return display_; }
    const std::string& name() const { return name_; }

private:
    void start()
    {
        std::string program = "Xvfb";
        std::string screen = "-screen";
        std::string zero = "0";
        std::string geometry = "640x480x24";
        std::string noReset = "-noreset";
        std::string noListen = "-nolisten";
        std::string tcp = "tcp";
        char* arguments[] = {program.data(), name_.data(), screen.data(), zero.data(), geometry.data(),
                             noReset.data(), noListen.data(), tcp.data(), nullptr};
        if (posix_spawnp(&server_, "Xvfb", nullptr, nullptr, arguments, environ) != 0) {
            server_ = 0;
            return;
        }
        for (int attempt = 0; attempt < 100 && !display_; ++attempt) {
            std::this_thread::sleep_for(50ms);
            int status = 0;
            if (waitpid(server_, &status, WNOHANG) == server_) {  // the number was taken after all
                server_ = 0;
                return;
            }
            display_ = XOpenDisplay(name_.c_str());
        }
    }

    std::string name_;
    pid_t server_ = 0;
    Display* display_ = nullptr;
};

// Counts the pixels of the window that are neither black nor the window's white background.
int drawnPixels(Display* display, Window window)
{
    XImage* image = XGetImage(display, window, 0, 0, WindowWidth, WindowHeight, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int count = 0;
    for (int y = 0; y < WindowHeight; y += 4)
        for (int x = 0; x < WindowWidth; x += 4) {
            const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
            count += pixel != 0 && pixel != 0xFFFFFF;
        }
    XDestroyImage(image);
    return count;
}

class PlayerWindowTest : public PlayerTest {};

TEST_F(PlayerWindowTest, PicturesAppearInTheOutputWindow)
{
    PrivateXServer server;
    ASSERT_NE(server.display(), nullptr) << "no private X server could be started";
    Display* display = server.display();
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, WindowWidth, WindowHeight,
                                              0, 0, WhitePixel(display, DefaultScreen(display)));
    XMapWindow(display, window);
    XSync(display, False);

    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    player_.setOutputWindow(window);
    player_.setWindowSizeQuery([] { return WindowSize{WindowWidth, WindowHeight}; });
    const double duration = start("h264_aac.mp4");
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 2.0; }, 30s));
    EXPECT_GT(drawnPixels(display, window), WindowWidth * WindowHeight / 16 / 4)
        << "no picture was drawn into the window";
    EXPECT_TRUE(log_.waitForEnd(duration, 30s));
    player_.stop();
    XDestroyWindow(display, window);
}

}  // namespace
}  // namespace movira::testing
