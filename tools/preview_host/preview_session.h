#pragma once

#include "tools/preview_host/child_process.h"
#include "tools/preview_host/host_options.h"
#include "tools/preview_host/host_window.h"
#include "tools/preview_host/interrupt_signals.h"

#include "platform/window_messages.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace movira::host {

// Exit codes of the host.
enum HostExit {
    ResultReceived = 0,
    SetupFailed = 1,
    PlayerEndedWithoutResult = 2,
    TimedOut = 3,
    PlayerKeptRunning = 4,
    Interrupted = 5,
    Replaced = 6,  // a newer preview took this one's place
};

// One preview from the player's start to its end: answers the player's messages, runs the timed
// screenshots and clicks, and watches the player process, the time limit and interruptions.
class PreviewSession {
public:
    PreviewSession(HostWindow& window, ChildProcess& player, const HostOptions& options, double timeLimitSeconds,
                   InterruptSignals& interrupts);

    HostExit run();

    // The result the player reported, if it did.
    std::optional<std::intptr_t> result() const { return result_; }

private:
    struct TimedAction {
        double seconds;
        const ScreenshotRequest* screenshot;
        const ClickRequest* click;
    };

    std::optional<HostExit> checkForEnd();
    HostExit endPlayer(const std::string& reason, HostExit exit);
    void handleEvents();
    void handleMessage(platform::MessageId message, std::intptr_t wParam, std::intptr_t lParam);
    void onPlayerReady(platform::WindowHandle playerWindow);
    void onPlayerClosed(std::intptr_t result);
    void giveWay();
    void runDueActions();
    void takeScreenshot(const ScreenshotRequest& request);
    void click(const ClickRequest& request);
    int waitTimeMs() const;
    void waitForEvents() const;
    HostExit onPlayerEnded(int status);

    HostWindow& window_;
    ChildProcess& player_;
    const HostOptions& options_;
    const double timeLimitSeconds_;
    InterruptSignals& interrupts_;
    Display* connection_;
    std::vector<TimedAction> actions_;  // by time, not yet run
    platform::WindowHandle playerWindow_ = platform::NoWindow;
    double deadline_ = 0;
    std::optional<double> readyAt_;
    std::optional<std::intptr_t> result_;
    std::optional<double> resultAt_;
    std::optional<double> replacedAt_;
};

// "closed", "recover", or "unknown".
const char* describeResult(std::intptr_t result);

}  // namespace movira::host
