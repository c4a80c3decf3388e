/*
 * Routes a message by who owns the target window. Our own windows are served through the
 * in-process queue, which keeps wParam and lParam at full width; others get the 32-bit wire form
 * over X.
 */
#include "platform/posted_messages.h"

#include "platform/posted_message_queue.h"
#include "platform/posted_message_wire.h"
#include "platform/window_registry.h"
#include "platform/x11_connection.h"

namespace movira::platform {

bool postMessage(WindowHandle window, MessageId message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (window == NoWindow)
        return false;
    PostedMessage posted{window, message, wParam, lParam};
    if (isOwnWindow(window)) {
        PostedMessageQueue::instance().push(posted);
        return true;
    }
    return sendPostedMessage(threadDisplay(), posted);
}

}  // namespace movira::platform
