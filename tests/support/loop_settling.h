#pragma once

#include "platform/x11_connection.h"
#include "toolkit/event_loop.h"

#include <X11/Xlib.h>

#include <chrono>

namespace movira::test {

// Lets the X server and this process's event loop handle everything sent so far, and the windows
// repaint what it changed; `observe` sees the posted messages taken meanwhile. A round trip brings in every event the
// server made of the requests before it; a timer due at once runs only when the loop has found both its queues (the X
// events and the posted messages) empty; the loop repaints before it returns. The round trip after the painting shows
// whether the painting or the handlers caused more events, and the whole turn repeats until it did not. The deadline
// only keeps a broken window from hanging the test.
inline void settle(const toolkit::EventLoop::PostedObserver& observe = {})
{
    using namespace std::chrono_literals;
    Display* connection = platform::display();
    toolkit::EventLoop& loop = toolkit::EventLoop::instance();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        XSync(connection, False);
        bool drained = false;
        const toolkit::EventLoop::TimerId marker = loop.startTimer(0ms, [&] { drained = true; });
        loop.run([&] { return drained; }, observe, 10s);
        loop.stopTimer(marker);
        XSync(connection, False);
    } while (XPending(connection) > 0 && std::chrono::steady_clock::now() < deadline);
}

}  // namespace movira::test
