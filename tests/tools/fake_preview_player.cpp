// A stand-in for the player in the preview host's tests. It finds the host window, announces a
// window of its own, waits for the start message (and for clicks when asked), deletes the file it
// was given and reports its result, as the player does. What it saw goes to a report file.
// Environment: MOVIRA_FAKE_PLAYER_REPORT  the report file
//              MOVIRA_FAKE_PLAYER_RESULT  the result code to post, "none" to end without one,
//                                          "hang" to wait until killed or asked to close as a
//                                          window manager asks, then to end with 0 and no result
//                                          (default 0)
//              MOVIRA_FAKE_PLAYER_CLICKS  how many clicks to wait for (default 0)
#include "app/host_link.h"
#include "app/host_lookup.h"
#include "app/launch_parameters.h"

#include "platform/command_line.h"
#include "platform/posted_message_wire.h"
#include "platform/posted_messages.h"
#include "platform/text_encoding.h"
#include "platform/window_identity.h"
#include "platform/window_registry.h"
#include "platform/x11_connection.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace movira;
using Clock = std::chrono::steady_clock;

constexpr auto StartWait = std::chrono::seconds(2);
constexpr auto ClickWait = std::chrono::seconds(20);

std::string environment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

Window createOwnWindow(Display* connection)
{
    Window window = XCreateSimpleWindow(connection, platform::rootWindow(), 100, 80, 681, 547, 0, 0,
                                        WhitePixel(connection, DefaultScreen(connection)));
    XSelectInput(connection, window, ButtonPressMask | StructureNotifyMask);
    XMapRaised(connection, window);
    XEvent event{};
    do
        XNextEvent(connection, &event);
    while (event.type != MapNotify);
    return window;
}

// Waits for the start message, and then for the wanted number of clicks, recording both.
void watch(Display* connection, int wantedClicks, std::ostringstream& report)
{
    bool started = false;
    int clicks = 0;
    auto deadline = Clock::now() + (wantedClicks > 0 ? ClickWait : StartWait);
    while (Clock::now() < deadline && (!started || clicks < wantedClicks)) {
        if (XPending(connection) == 0) {
            pollfd descriptor{ConnectionNumber(connection), POLLIN, 0};
            poll(&descriptor, 1, 50);
            continue;
        }
        XEvent event{};
        XNextEvent(connection, &event);
        auto posted = platform::decodePostedMessage(event);
        if (posted && posted->message == WM_PREVIEW_START) {
            started = true;
            report << "start: " << posted->wParam << "\n";
        } else if (event.type == ButtonPress) {
            ++clicks;
            report << "click: " << event.xbutton.x << "," << event.xbutton.y << "\n";
        }
    }
    if (!started)
        report << "start: none\n";
}

// Until a window manager's close request (or a kill).
void waitForCloseRequest(Display* connection)
{
    while (true) {
        XEvent event{};
        XNextEvent(connection, &event);
        if (platform::isCloseRequest(event))
            return;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::ofstream reportFile(environment("MOVIRA_FAKE_PLAYER_REPORT", "/dev/null"));
    std::string result = environment("MOVIRA_FAKE_PLAYER_RESULT", "0");
    int wantedClicks = std::atoi(environment("MOVIRA_FAKE_PLAYER_CLICKS", "0").c_str());

    platform::WindowHandle hostWindow = findHostWindow();
    if (hostWindow == platform::NoWindow) {
        reportFile << "host: none\n";
        return 1;
    }
    Display* connection = platform::display();
    Window window = createOwnWindow(connection);
    std::optional<pid_t> hostProcess = platform::windowProcess(hostWindow);
    platform::setWindowEnabled(hostWindow, false);
    platform::postMessage(hostWindow, WM_PLAYER_READY, std::intptr_t(window), 0);

    std::ostringstream report;
    report << "host process: " << (hostProcess ? std::to_string(*hostProcess) : "unknown") << "\n";
    report << "arguments: " << argc - 1 << "\n";
    watch(connection, wantedClicks, report);
    // The player reads its parameters from its whole command line, as here.
    PreviewRequest request;
    readLaunchParameters(platform::commandLine(), request);
    std::string file = platform::utf16ToUtf8(request.file_path_name_);
    report << "file: " << (unlink(file.c_str()) == 0 ? "deleted" : "missing") << "\n";
    std::string line = argc > 1 ? argv[1] : "";
    report << "line:\n" << line;
    reportFile << report.str();
    reportFile.close();

    if (result == "hang") {
        waitForCloseRequest(connection);
        std::ofstream(environment("MOVIRA_FAKE_PLAYER_REPORT", "/dev/null"), std::ios::app) << "closed by request\n";
        return 0;
    }
    if (result == "none")
        return 5;
    platform::postMessage(hostWindow, WM_PLAYER_CLOSED, std::atoi(result.c_str()), 0);
    return 0;
}
