#pragma once

#include "platform/posted_messages.h"
#include "platform/window_messages.h"

#include <string_view>

// The link to the host data-recovery application: the messages the two processes post to each
// other's windows and the host window's identity. The messages the player posts to its own
// windows are in ui/player_messages.h.
namespace movira {

// host -> preview window; wParam nonzero: show the file in the audio display mode.
inline constexpr platform::MessageId WM_PREVIEW_START = platform::WM_APP + 20;
// player -> host; wParam the preview window's handle, lParam 0.
inline constexpr platform::MessageId WM_PLAYER_READY = platform::WM_APP + 72;
// player -> host; wParam the PreviewResult, lParam 0.
inline constexpr platform::MessageId WM_PLAYER_CLOSED = platform::WM_APP + 73;
// player -> host, once the integrity check of the previewed file is done; wParam the verdict
// (0 complete, 1 damaged, 2 cut short, 3 unplayable, 4 index lost and rebuilt from the raw data),
// lParam the playable share in thousandths (for 4: of the media data found that plays).
inline constexpr platform::MessageId WM_PREVIEW_VERDICT = platform::WM_APP + 74;

// What another process may post to the player's windows: the host's start message and the
// restore with which a second player brings this one forward. Closing, quitting and the player's
// own messages come only from inside the process, so no other X client can end the preview (and
// delete the file) behind the host's back or fake the player's own events.
inline bool isAcceptedFromOtherProcesses(const platform::PostedMessage& posted)
{
    return posted.message == WM_PREVIEW_START ||
           (posted.message == platform::WM_SYSCOMMAND && posted.wParam == platform::SC_RESTORE);
}

// How the user ended the preview, as WM_PLAYER_CLOSED reports it.
enum class PreviewResult : int {
    Closed = 0,
    Recover = 2,
};

// The player's exit code when the X server went away under the preview. Nobody could be asked
// about the previewed file, so it is left where it is.
inline constexpr int DisplayLostExitCode = 3;

// The host's top-level window (UTF-8, matched exactly).
inline constexpr std::string_view HostWindowClass = "Vestorin";
inline constexpr std::string_view HostWindowTitle = "Vestorin数据恢复软件";

}  // namespace movira
