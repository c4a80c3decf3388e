#pragma once

#include "platform/window_messages.h"

// The messages the player posts to its own windows, from engine threads and between its windows.
// None of them crosses to another process: what the host and the player post to each other is in
// app/host_link.h.
namespace movira {

// control bar -> main window, when the position reaches the duration.
inline constexpr platform::MessageId WM_PLAYBACK_ENDED = platform::WM_APP + 66;
// end-of-playback overlay -> its owner, the main window.
inline constexpr platform::MessageId WM_REPLAY = platform::WM_APP + 67;
// A player report handed to the window thread: wParam its kind, lParam its time in milliseconds.
// Posting keeps the reports in the order they were made.
inline constexpr platform::MessageId WM_POSITION_REPORT = platform::WM_APP + 68;
// The integrity scan's news handed to the window thread; the window then asks it for an update.
inline constexpr platform::MessageId WM_INTEGRITY_REPORT = platform::WM_APP + 69;
// The engine's open, running off the window thread, is over.
inline constexpr platform::MessageId WM_OPEN_FINISHED = platform::WM_APP + 70;
// The engine stopped on a thread of its own after the close: wParam the PreviewResult.
inline constexpr platform::MessageId WM_PLAYER_STOPPED = platform::WM_APP + 71;

}  // namespace movira
