#pragma once

#include "platform/window_handle.h"
#include "platform/window_messages.h"

#include <cstdint>

namespace movira::platform {

struct PostedMessage {
    WindowHandle window = NoWindow;
    MessageId message = 0;
    std::intptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// Stands for PostMessageW. Usable from any thread. A post to one of our own windows (see
// window_registry.h) goes through the posted-message queue that wakes the event loop; a post to
// any other window is sent to the X server in the wire form and flushed. Delivery is neither
// awaited nor confirmed; the result is false when the message could not be handed on, for
// instance because the window no longer exists or no X server is reachable.
bool postMessage(WindowHandle window, MessageId message, std::intptr_t wParam, std::intptr_t lParam);

}  // namespace movira::platform
