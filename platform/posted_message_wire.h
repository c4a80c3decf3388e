#pragma once

#include "platform/posted_messages.h"

#include <X11/Xlib.h>

#include <optional>

// The wire form of a posted message, shared with the host: a ClientMessage of format 32 whose
// type is the atom MOVIRA_POSTED_MESSAGE, with l[0] the message, l[1] wParam, l[2] lParam and
// l[3], l[4] zero.
namespace movira::platform {

inline constexpr const char* PostedMessageAtomName = "MOVIRA_POSTED_MESSAGE";

XEvent encodePostedMessage(const PostedMessage& posted);

// The message an incoming event carries, or nothing when the event is not a posted message.
std::optional<PostedMessage> decodePostedMessage(const XEvent& event);

// Sends a posted message over the given connection (XSendEvent, propagate false, event mask 0)
// and flushes. False when the server refused it, e.g. because the window is gone.
bool sendPostedMessage(Display* connection, const PostedMessage& posted);

}  // namespace movira::platform
