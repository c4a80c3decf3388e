#pragma once

#include "tools/preview_host/host_window.h"
#include "tools/preview_host/interrupt_signals.h"

#include "platform/posted_messages.h"
#include "platform/window_messages.h"

#include <sys/types.h>

#include <cstdint>

// One preview on a display at a time, the newest. The player runs once per user (a second one
// hands over to the first and ends), so a host that starts while another host's preview is open
// asks that host to end it and waits until it has gone: the file opened last is the one shown,
// as a desktop user expects of a second "Open with".
namespace movira::host {

// host -> host; wParam the asking host's start (milliseconds since boot), lParam its process id.
inline constexpr platform::MessageId WM_HOST_GIVE_WAY = platform::WM_APP + 90;

// When a host started, which tells the newer of two hosts apart.
struct HostAge {
    std::int64_t startedMs = 0;
    pid_t pid = 0;

    bool isNewerThan(const HostAge& other) const;
};

// This host's, taken as the process started.
const HostAge& ownAge();

// Whether the message asks this host to give way, from a host newer than this one; an older host
// asking (the two started at the same time) is itself asked by this one and gives way.
bool isAskedToGiveWay(const platform::PostedMessage& posted);

enum class TakeoverOutcome {
    Clear,        // no earlier preview is open (any there was has closed, or did not in time)
    Replaced,     // a newer host asked this one to give way meanwhile
    Interrupted,  // a signal came
};

// Asks the other host windows on the display to give way, then waits until they are gone, at
// most TakeoverSeconds, keeping this host's window drawn.
TakeoverOutcome takeOverFromEarlierPreviews(HostWindow& window, InterruptSignals& interrupts);

inline constexpr double TakeoverSeconds = 15;

}  // namespace movira::host
