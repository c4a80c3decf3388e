#pragma once

#include <string>

namespace movira::host {

// The host's account of a run on standard output, one line an event, each stamped with the
// seconds since the host started: "[   1.234] ready: player window 0x200001". Tests and the
// benchmark read the stamps.
void logEvent(const std::string& text);

// Seconds since the host started, on the monotonic clock.
double secondsSinceStart();

}  // namespace movira::host
