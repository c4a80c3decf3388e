#pragma once

#include "platform/window_messages.h"

// The messages the host and the player exchange (wire form: platform/posted_message_wire.h).
namespace movira::host {

inline constexpr platform::MessageId WM_PREVIEW_START = platform::WM_APP + 20;
inline constexpr platform::MessageId WM_PLAYER_READY = platform::WM_APP + 72;
inline constexpr platform::MessageId WM_PLAYER_CLOSED = platform::WM_APP + 73;

}  // namespace movira::host
