/*
 * Settles which of several hosts on a display keeps its preview. Every host has an age, its start
 * time and process id, and sends it to the other host windows it finds at startup. A receiver
 * gives way only to a newer age, so two hosts that ask each other reach opposite answers.
 * takeOverFromEarlierPreviews then waits until those windows are gone, a newer host asks, a signal
 * comes or the time runs out.
 */
#include "tools/preview_host/preview_takeover.h"

#include "tools/preview_host/event_log.h"

#include "app/host_link.h"
#include "platform/posted_message_wire.h"
#include "platform/window_lookup.h"
#include "platform/window_visibility.h"
#include "platform/x11_connection.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace movira::host {

namespace {

// The boot clock is common to all processes of the machine and is not moved by setting the date,
// so values from two hosts can be compared.
std::int64_t millisecondsSinceBoot()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Taken once, so each request sent and each comparison made uses the same age.
const HostAge Own{millisecondsSinceBoot(), getpid()};

std::string hexWindow(platform::WindowHandle window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

std::vector<platform::WindowHandle> otherHostWindows(platform::WindowHandle own)
{
    std::vector<platform::WindowHandle> hosts = platform::findTopLevelWindows(HostWindowClass, HostWindowTitle);
    std::erase(hosts, own);
    // Without this the host would ask itself to close and wait for its own window.
    return hosts;
}

// The host window's own events meanwhile: true when a newer host asks it to give way.
bool handleEvents(HostWindow& window)
{
    Display* connection = platform::display();
    while (XPending(connection) > 0) {
        XEvent event{};
        XNextEvent(connection, &event);
        if (event.xany.window != window.handle())
            continue;
        if (std::optional<platform::PostedMessage> posted = platform::decodePostedMessage(event)) {
            // Other posted messages, an older host's request among them, are dropped here.
            if (isAskedToGiveWay(*posted))
                return true;
        } else {
            window.handleEvent(event);
        }
    }
    return false;
}

}  // namespace

bool HostAge::isNewerThan(const HostAge& other) const
{
    // The process id decides only between equal start times: 5000 ms with id 310 is newer than
    // 5000 ms with id 300. An age is not newer than itself.
    return std::tie(startedMs, pid) > std::tie(other.startedMs, other.pid);
}

const HostAge& ownAge()
{
    return Own;
}

bool isAskedToGiveWay(const platform::PostedMessage& posted)
{
    return posted.message == WM_HOST_GIVE_WAY &&
           HostAge{std::int64_t(posted.wParam), pid_t(posted.lParam)}.isNewerThan(Own);
}

TakeoverOutcome takeOverFromEarlierPreviews(HostWindow& window, InterruptSignals& interrupts)
{
    std::vector<platform::WindowHandle> earlier = otherHostWindows(window.handle());
    if (earlier.empty())
        return TakeoverOutcome::Clear;
    for (platform::WindowHandle host : earlier) {
        platform::postMessage(host, WM_HOST_GIVE_WAY, std::intptr_t(Own.startedMs), std::intptr_t(Own.pid));
        logEvent("asked the host of window " + hexWindow(host) + " to close its preview");
    }
    window.setState("waiting for the earlier preview to close");
    const double deadline = secondsSinceStart() + TakeoverSeconds;
    Display* connection = platform::display();
    while (true) {
        // Comes before the check for closed windows, so a newer host's request wins even if the
        // earlier previews have just gone.
        if (handleEvents(window))
            return TakeoverOutcome::Replaced;
        // No reply is expected from the asked hosts; a vanished window is the sign that one has
        // finished.
        std::erase_if(earlier, [](platform::WindowHandle host) { return !platform::isWindow(host); });
        if (earlier.empty()) {
            logEvent("the earlier preview has closed");
            return TakeoverOutcome::Clear;
        }
        if (int signal = interrupts.take()) {
            logEvent("interrupted by signal " + std::to_string(signal));
            return TakeoverOutcome::Interrupted;
        }
        if (secondsSinceStart() >= deadline) {
            logEvent("the earlier preview is still open; starting anyway");
            return TakeoverOutcome::Clear;
        }
        pollfd descriptors[]{{ConnectionNumber(connection), POLLIN, 0}, {interrupts.fd(), POLLIN, 0}};
        // Windows of other hosts are checked by asking, not by an event, so the wait is kept to 50
        // ms.
        poll(descriptors, interrupts.fd() >= 0 ? 2 : 1, 50);
    }
}

}  // namespace movira::host
