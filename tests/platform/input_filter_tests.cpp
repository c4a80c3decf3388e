/*
 * Checks which X events the input filter lets through, on a running X server. For a window of our
 * own, XTest produces real pointer and key input, which is collected straight from Xlib and then
 * handed to isInputAllowed, once with the window disabled and once enabled. Events made by hand
 * cover the cases that must pass regardless.
 */
#include <gtest/gtest.h>

#include "platform/input_filter.h"
#include "platform/window_registry.h"
#include "platform/x11_connection.h"
#include "tests/platform/x11_test_support.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <vector>

using namespace movira::platform;

namespace {

constexpr long InputMask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | PointerMotionMask;

// Real pointer and key input through XTest to a mapped window of ours; the events the server
// delivers are collected up to the key's release, the last one sent (the server handles fake input
// in order), within a generous deadline.
std::vector<XEvent> sendRealInput(Window window)
{
    Display* dpy = display();
    // The pointer must be inside the window for the button events to reach it, and the focus there
    // for the keys. The later motion to 31, 31 differs from this position, so that it counts as a
    // movement.
    XWarpPointer(dpy, None, window, 0, 0, 0, 0, 20, 20);
    XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
    XTestFakeMotionEvent(dpy, -1, 31, 31, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    KeyCode key = XKeysymToKeycode(dpy, XK_space);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    XSync(dpy, False);

    std::vector<XEvent> events;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(dpy)) {
            XEvent event{};
            XNextEvent(dpy, &event);
            if (event.xany.window == window &&
                (event.type == ButtonPress || event.type == KeyPress || event.type == ButtonRelease ||
                 event.type == KeyRelease || event.type == MotionNotify))
                events.push_back(event);
            if (event.xany.window == window && event.type == KeyRelease && event.xkey.keycode == key)
                return events;
        }
        // XPending has emptied Xlib's own queue by now, so waiting on the connection cannot miss
        // an event already read. The 100 ms limit brings the loop back to check the deadline.
        pollfd descriptor{ConnectionNumber(dpy), POLLIN, 0};
        poll(&descriptor, 1, 100);
    }
    return events;
}

Window mappedOwnWindow()
{
    Display* dpy = display();
    Window window = XCreateSimpleWindow(dpy, rootWindow(), 0, 0, 200, 200, 0, 0, 0);
    // Selected before mapping, or the MapNotify awaited below could be missed. That wait matters
    // because XSetInputFocus fails on a window that is not yet viewable.
    XSelectInput(dpy, window, InputMask | StructureNotifyMask);
    XMapWindow(dpy, window);
    XEvent event{};
    XWindowEvent(dpy, window, StructureNotifyMask, &event);  // MapNotify
    registerOwnWindow(window);
    return window;
}

TEST(InputFilter, DisabledOwnWindowIgnoresPointerAndKeys)
{
    ASSERT_TRUE(displayAvailable());
    int major = 0, minor = 0, eventBase = 0, errorBase = 0;
    ASSERT_TRUE(XTestQueryExtension(display(), &eventBase, &errorBase, &major, &minor));
    Window window = mappedOwnWindow();

    setWindowEnabled(window, false);
    auto whileDisabled = sendRealInput(window);
    // Without this minimum, the loop below would pass when no event arrived at all.
    ASSERT_GE(whileDisabled.size(), 4u);  // press and release of both, motion
    for (const auto& event : whileDisabled)
        EXPECT_FALSE(isInputAllowed(event)) << "event type " << event.type;

    // The same window and input again, so that only the enabled state can explain the different
    // answer.
    setWindowEnabled(window, true);
    auto whileEnabled = sendRealInput(window);
    ASSERT_GE(whileEnabled.size(), 4u);
    for (const auto& event : whileEnabled)
        EXPECT_TRUE(isInputAllowed(event)) << "event type " << event.type;
}

TEST(InputFilter, OtherEventsAndForeignWindowsPass)
{
    ASSERT_TRUE(displayAvailable());
    Window window = mappedOwnWindow();
    setWindowEnabled(window, false);
    XEvent expose{};
    // The window is disabled, yet an event that is not input must still reach it so that it can
    // repaint.
    expose.type = Expose;
    expose.xany.window = window;
    EXPECT_TRUE(isInputAllowed(expose));

    XEvent press{};
    press.type = ButtonPress;
    press.xany.window = window + 1000;  // not ours
    EXPECT_TRUE(isInputAllowed(press));
}

}  // namespace
