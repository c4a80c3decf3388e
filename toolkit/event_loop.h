#pragma once

#include "platform/posted_messages.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>

typedef union _XEvent XEvent;
typedef struct _XDisplay Display;

namespace movira::toolkit {

class Window;

// The window thread's loop: waits on the X connection and on the posted-message queue, hands
// events and messages to the toolkit's windows and repaints what changed once the queues are
// empty. Loops nest (a modal run inside a modal run).
class EventLoop {
public:
    using PostedObserver = std::function<void(const platform::PostedMessage&)>;
    using MessageFilter = std::function<bool(const platform::PostedMessage&)>;

    static EventLoop& instance();

    void add(Window& window);
    void remove(Window& window);
    Window* find(platform::WindowHandle handle) const;

    // One-shot timers, run on the window thread by whichever loop is running.
    using TimerId = int;
    TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> callback);
    void stopTimer(TimerId id);

    // Which posted messages another X client may send to our windows; the rest are dropped.
    // Every one is taken until this is set. Messages posted inside the process never travel
    // through the X server and are not filtered.
    void acceptFromOtherClients(MessageFilter accepts) { acceptsForeign_ = std::move(accepts); }

    // Runs `gone` on the window thread once `window`, a window of another client, is destroyed;
    // at the next turn of the loop when it is gone already.
    void watchForeignWindow(platform::WindowHandle window, std::function<void()> gone);

    // Runs until `finished` is true, a quit message arrives or the time-out passes. A quit
    // message ends the run and is returned, not re-posted. `observe` sees every posted message
    // before its window does.
    std::optional<platform::PostedMessage> run(const std::function<bool()>& finished,
                                               const PostedObserver& observe = {},
                                               std::optional<std::chrono::milliseconds> timeout = {});

private:
    // Returns the quit message if one was taken.
    std::optional<platform::PostedMessage> dispatchPending(const std::function<bool()>& finished,
                                                           const PostedObserver& observe);
    void dispatchEvent(Display* connection, XEvent& event);
    // True when the event told of a watched foreign window's end.
    bool endWatchedWindow(const XEvent& event);
    void deliver(const platform::PostedMessage& posted);
    void paintWindows();
    void waitForInput(Display* connection, std::optional<std::chrono::milliseconds> limit);
    void runDueTimers();
    std::optional<std::chrono::milliseconds> untilNextTimer() const;

    struct Timer {
        std::chrono::steady_clock::time_point due;
        std::function<void()> callback;
    };
    std::map<platform::WindowHandle, Window*> windows_;
    std::map<TimerId, Timer> timers_;
    std::map<platform::WindowHandle, std::function<void()>> foreignWatches_;
    MessageFilter acceptsForeign_;
    TimerId nextTimer_ = 1;
};

// Stands for PostQuitMessage: ends the innermost running loop.
void postQuitMessage(int exitCode);

}  // namespace movira::toolkit
