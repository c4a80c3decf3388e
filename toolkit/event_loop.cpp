/*
 * Runs the window thread: X events and posted messages are dispatched, due timers run, windows
 * repaint, and the thread then sleeps in poll until input arrives or a time limit passes. Messages
 * from other X clients pass a filter and join the same queue as the process's own, so both reach
 * their window through deliver. A window must be registered with add to receive anything and
 * removed before it is destroyed, because the map holds bare pointers. Callbacks may start or stop
 * timers and run a nested loop.
 */
#include "toolkit/event_loop.h"

#include "platform/hung_window.h"
#include "platform/input_filter.h"
#include "platform/posted_message_queue.h"
#include "platform/posted_message_wire.h"
#include "platform/window_watch.h"
#include "platform/x11_connection.h"
#include "toolkit/window.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <vector>

namespace movira::toolkit {

using platform::PostedMessage;

EventLoop& EventLoop::instance()
{
    static EventLoop loop;
    return loop;
}

void EventLoop::add(Window& window)
{
    windows_[window.handle()] = &window;
}

void EventLoop::remove(Window& window)
{
    // Matches the pointer rather than the handle, so removal does not depend on what handle()
    // returns by now.
    std::erase_if(windows_, [&](const auto& entry) { return entry.second == &window; });
}

Window* EventLoop::find(platform::WindowHandle handle) const
{
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second;
}

EventLoop::TimerId EventLoop::startTimer(std::chrono::milliseconds delay, std::function<void()> callback)
{
    // Ids count up from 1, so a timer started again gets a new id and the old one no longer stops
    // it.
    TimerId id = nextTimer_++;
    timers_[id] = {std::chrono::steady_clock::now() + delay, std::move(callback)};
    return id;
}

void EventLoop::stopTimer(TimerId id)
{
    timers_.erase(id);
}

void EventLoop::watchForeignWindow(platform::WindowHandle window, std::function<void()> gone)
{
    // A second watch on the same window replaces the first callback. When no watch can be set, the
    // zero delay still keeps the callback from running inside this call.
    if (platform::watchDestruction(window))
        foreignWatches_[window] = std::move(gone);
    else
        startTimer(std::chrono::milliseconds(0), std::move(gone));
}

bool EventLoop::endWatchedWindow(const XEvent& event)
{
    auto watch = std::find_if(foreignWatches_.begin(), foreignWatches_.end(),
                              [&](const auto& entry) { return platform::isDestructionOf(event, entry.first); });
    if (watch == foreignWatches_.end())
        return false;
    // Moved out and erased before the call, so the callback can set a new watch or run a nested
    // loop without meeting its own finished entry.
    auto gone = std::move(watch->second);
    foreignWatches_.erase(watch);
    gone();
    return true;
}

void EventLoop::runDueTimers()
{
    auto now = std::chrono::steady_clock::now();
    // Ids are collected first because callbacks can change the map during the walk. A timer
    // started by a callback waits for a later pass, even with no delay. Timers due together run in
    // id order, not by due time.
    std::vector<TimerId> due;
    for (auto& [id, timer] : timers_) {
        if (timer.due <= now)
            due.push_back(id);
    }
    for (TimerId id : due) {
        auto it = timers_.find(id);
        if (it == timers_.end())
            continue;  // stopped by an earlier callback
        auto callback = std::move(it->second.callback);
        // Erased before the call, so a nested loop inside the callback cannot fire the same timer
        // again.
        timers_.erase(it);
        callback();
    }
}

std::optional<std::chrono::milliseconds> EventLoop::untilNextTimer() const
{
    if (timers_.empty())
        return std::nullopt;
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
    // Rounded up: with 0.4 ms left the wait is 1 ms, where rounding down to 0 would make the loop
    // spin until the timer is due. An overdue timer gives 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(next->second.due - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

std::optional<PostedMessage> EventLoop::run(const std::function<bool()>& finished, const PostedObserver& observe,
                                            std::optional<std::chrono::milliseconds> timeout)
{
    Display* connection = platform::display();
    auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    // Events that keep coming must not hold a timed run past its time.
    auto finishedOrDue = [&] { return finished() || (timeout && std::chrono::steady_clock::now() >= deadline); };
    while (!finished()) {
        if (auto quit = dispatchPending(finishedOrDue, observe))
            return quit;
        runDueTimers();
        // A timer may have met the condition; waiting without this test could sleep with nothing
        // left to wake the loop.
        if (finished())
            break;
        paintWindows();
        std::optional<std::chrono::milliseconds> limit = untilNextTimer();
        if (timeout) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            // The shorter wait wins: with a timer due in 50 ms and 20 ms left of the run, the loop
            // waits 20 ms.
            limit = limit ? std::min(*limit, left) : left;
        }
        waitForInput(connection, limit);
    }
    // Shows what the last callbacks changed before the caller goes on.
    paintWindows();
    return std::nullopt;
}

std::optional<PostedMessage> EventLoop::dispatchPending(const std::function<bool()>& finished,
                                                        const PostedObserver& observe)
{
    Display* connection = platform::display();
    auto& queue = platform::PostedMessageQueue::instance();
    bool busy = true;
    // Repeats until a pass finds neither an event nor a message, since handling one can produce
    // the other. Waiting X events are drained before each single posted message is taken.
    while (busy && !finished()) {
        busy = false;
        while (connection && XPending(connection) > 0 && !finished()) {
            XEvent event;
            XNextEvent(connection, &event);
            dispatchEvent(connection, event);
            busy = true;
        }
        if (finished())
            break;
        if (auto posted = queue.tryPop()) {
            // A quit message is returned before the observer or a window sees it, and messages
            // behind it stay queued for an outer loop.
            if (posted->message == platform::WM_QUIT)
                return posted;
            if (observe)
                observe(*posted);
            deliver(*posted);
            busy = true;
        }
    }
    return std::nullopt;
}

void EventLoop::dispatchEvent(Display* connection, XEvent& event)
{
    if (event.type == ClientMessage) {
        if (platform::answerPing(connection, event))
            return;
        // A decoded message ends here even when the filter refuses it, so it never reaches a
        // window as a raw event.
        if (auto posted = platform::decodePostedMessage(event)) {
            // Messages from other processes join the queue, so they keep their order with ours.
            if (!acceptsForeign_ || acceptsForeign_(*posted))
                platform::PostedMessageQueue::instance().push(*posted);
            return;
        }
    }
    // Watches are checked before the input filter, so the filter cannot hold back the news that a
    // foreign window has ended.
    if (endWatchedWindow(event) || !platform::isInputAllowed(event))
        return;
    if (Window* window = find(event.xany.window))
        window->handleEvent(event);
}

void EventLoop::deliver(const PostedMessage& posted)
{
    if (Window* window = find(posted.window))
        window->handleMessage(posted.message, posted.wParam, posted.lParam);
}

void EventLoop::paintWindows()
{
    std::vector<Window*> windows;
    for (auto& [handle, window] : windows_)
        windows.push_back(window);
    for (Window* window : windows) {
        if (find(window->handle()) == window)
            window->paintIfNeeded();
    }
    // Sends the requests still held in Xlib's output buffer, so the painting does not wait there
    // while the thread sleeps.
    if (Display* connection = platform::display())
        XFlush(connection);
}

void EventLoop::waitForInput(Display* connection, std::optional<std::chrono::milliseconds> limit)
{
    // Xlib may already have read events into its own queue. The socket then shows nothing to read,
    // and poll would sleep while they wait.
    if (connection && XPending(connection) > 0)
        return;
    pollfd fds[2] = {{platform::PostedMessageQueue::instance().wakeFd(), POLLIN, 0},
                     {connection ? ConnectionNumber(connection) : -1, POLLIN, 0}};
    // A limit of -1 waits without end. The result is not needed, because the next turn of the loop
    // checks every source itself.
    poll(fds, connection ? 2 : 1, limit ? int(limit->count()) : -1);
}

void postQuitMessage(int exitCode)
{
    platform::PostedMessageQueue::instance().push({platform::NoWindow, platform::WM_QUIT, exitCode, 0});
}

}  // namespace movira::toolkit
