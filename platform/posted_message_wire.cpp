/*
 * Packs a posted message into an X ClientMessage, unpacks it again and sends it. Encoder and
 * decoder agree on the atom, the format and the data slots, so they must change together.
 */
#include "platform/posted_message_wire.h"

#include "platform/x11_connection.h"

namespace movira::platform {

XEvent encodePostedMessage(const PostedMessage& posted)
{
    // The empty braces also clear l[3] and l[4], which the wire form wants zero.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = posted.window;
    event.xclient.message_type = atom(PostedMessageAtomName);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(posted.message);
    event.xclient.data.l[1] = static_cast<long>(posted.wParam);
    event.xclient.data.l[2] = static_cast<long>(posted.lParam);
    return event;
}

// Small negative values survive the 32-bit trip: an lParam of -1 comes back as -1. Wider ones lose
// their upper half: 0x100000001 comes back as 1.
std::optional<PostedMessage> decodePostedMessage(const XEvent& event)
{
    if (event.type != ClientMessage || event.xclient.format != 32)
        return std::nullopt;
    if (event.xclient.message_type != atom(PostedMessageAtomName))
        return std::nullopt;
    // The wire carries 32 bits; message numbers are unsigned, wParam and lParam signed.
    return PostedMessage{event.xclient.window,
                         static_cast<MessageId>(static_cast<std::uint32_t>(event.xclient.data.l[0])),
                         static_cast<std::intptr_t>(static_cast<std::int32_t>(event.xclient.data.l[1])),
                         static_cast<std::intptr_t>(static_cast<std::int32_t>(event.xclient.data.l[2]))};
}

bool sendPostedMessage(Display* connection, const PostedMessage& posted)
{
    if (!connection || posted.window == NoWindow)
        return false;
    XEvent event = encodePostedMessage(posted);
    X11ErrorTrap trap(connection);
    Status sent = XSendEvent(connection, posted.window, False, NoEventMask, &event);
    // A zero status means the event could not be converted for sending; a refusal by the server
    // arrives as an X error, so the trap is asked as well.
    return sent != 0 && !trap.failed();
}

}  // namespace movira::platform
