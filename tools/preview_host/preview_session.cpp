/*
 * Runs one preview as a single loop: handle X events, look for a reason to end, run the timed
 * actions that are due, then sleep in poll. Message handlers do not end the loop themselves; they
 * record the result and the times of ready, result and replacement, which the later steps read.
 * The first accepted ready starts the clock for the timed actions, and a result or a replacement
 * starts a grace period. When the player process ends, the recorded result and replacement decide
 * the exit code.
 */
#include "tools/preview_host/preview_session.h"

#include "tools/preview_host/event_log.h"
#include "tools/preview_host/pointer_click.h"
#include "tools/preview_host/preview_takeover.h"
#include "tools/preview_host/screenshot.h"

#include "app/host_link.h"
#include "platform/posted_message_wire.h"
#include "platform/posted_messages.h"
#include "platform/window_identity.h"
#include "platform/window_placement.h"
#include "platform/window_visibility.h"
#include "platform/x11_connection.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>

namespace movira::host {

namespace {

// How often the player process is looked at while nothing else happens.
constexpr int ProcessCheckMs = 50;
// The player ends itself right after posting its result; longer than this means it hangs.
constexpr double EndAfterResultSeconds = 10;

std::string hexWindow(platform::WindowHandle window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

}  // namespace

// "verdict: 2 cut short, playable 51.0%"
std::string describeVerdict(std::intptr_t verdict, std::intptr_t playableShare)
{
    static const char* const names[] = {"complete", "damaged", "cut short", "unplayable"};
    // The range test comes before the lookup, so a number outside 0 to 3 reads "unknown" instead
    // of indexing past the table.
    const char* name = verdict >= 0 && verdict < 4 ? names[verdict] : "unknown";
    char share[32];
    // The share arrives in tenths of a percent: 510 prints as "51.0%".
    std::snprintf(share, sizeof share, "%.1f%%", double(playableShare) / 10);
    return "verdict: " + std::to_string(verdict) + " " + name + ", playable " + share;
}

const char* describeResult(std::intptr_t result)
{
    switch (result) {
    case 0:
        return "closed";
    case 2:
        return "recover";
    default:
        return "unknown";
    }
}

// The window, player, options and interrupts are held by reference and must outlive the session.
PreviewSession::PreviewSession(HostWindow& window, ChildProcess& player, const HostOptions& options,
                               double timeLimitSeconds, InterruptSignals& interrupts)
    : window_(window),
      player_(player),
      options_(options),
      timeLimitSeconds_(timeLimitSeconds),
      interrupts_(interrupts),
      connection_(platform::display())
{
    // Each action points at its request inside the options, so those lists must not change while
    // actions are pending. Exactly one of the two pointers is set, and runDueActions chooses by
    // it.
    for (const ScreenshotRequest& request : options_.screenshots)
        actions_.push_back({request.seconds, &request, nullptr});
    for (const ClickRequest& request : options_.clicks)
        actions_.push_back({request.seconds, nullptr, &request});
    // Stable, so that requests for the same second keep their order: a screenshot at 2 s runs
    // before a click at 2 s, because screenshots were added first.
    std::stable_sort(actions_.begin(), actions_.end(),
                     [](const TimedAction& a, const TimedAction& b) { return a.seconds < b.seconds; });
}

HostExit PreviewSession::run()
{
    window_.setState("waiting for the player");
    // The limit counts from here and covers the whole run; a ready or a result does not extend it.
    deadline_ = secondsSinceStart() + timeLimitSeconds_;
    while (true) {
        handleEvents();
        if (std::optional<HostExit> end = checkForEnd())
            return *end;
        runDueActions();
        waitForEvents();
    }
}

// The order of the tests sets which reason wins. The process comes first, so a player that has
// already ended is judged by its result even when the deadline has passed too. The deadline comes
// before the grace periods: with a result at 20 s the grace lasts until 30 s, but a deadline at 25
// s still gives TimedOut.
std::optional<HostExit> PreviewSession::checkForEnd()
{
    if (std::optional<int> status = player_.poll())
        return onPlayerEnded(*status);
    if (int signal = interrupts_.take())
        return endPlayer("interrupted by signal " + std::to_string(signal), Interrupted);
    double now = secondsSinceStart();
    if (now >= deadline_)
        return endPlayer("timed out after " + std::to_string(int(timeLimitSeconds_)) + " s", TimedOut);
    if (resultAt_ && now - *resultAt_ >= EndAfterResultSeconds)
        return endPlayer("the player still runs after its result", PlayerKeptRunning);
    if (replacedAt_ && now - *replacedAt_ >= EndAfterResultSeconds)
        return endPlayer("the player did not close for the newer preview", Replaced);
    return std::nullopt;
}

// The exit code is the caller's reason, not the player's wait status. Messages still under way are
// not read any more.
HostExit PreviewSession::endPlayer(const std::string& reason, HostExit exit)
{
    logEvent(reason + "; ending the player");
    player_.kill();
    return exit;
}

// The result of poll is not needed, since the next round checks every source again. Events that
// Xlib has already queued do not wake poll, so the short limit from waitTimeMs also bounds how
// long they wait.
void PreviewSession::waitForEvents() const
{
    pollfd descriptors[]{{ConnectionNumber(connection_), POLLIN, 0}, {interrupts_.fd(), POLLIN, 0}};
    // Without a signal descriptor only the first entry is passed.
    poll(descriptors, interrupts_.fd() >= 0 ? 2 : 1, waitTimeMs());
}

HostExit PreviewSession::onPlayerEnded(int status)
{
    // The player flushed its messages before it ended; one round trip brings in all of them.
    XSync(connection_, False);
    handleEvents();
    logEvent("player ended: " + describeWaitStatus(status));
    // Tested after the last messages were handled, as those may have brought the result. A result
    // also outranks a replacement: a player that reported one while giving way still yields
    // ResultReceived.
    if (result_)
        return ResultReceived;
    if (replacedAt_) {
        logEvent("the preview gave way to a newer one");
        return Replaced;
    }
    logEvent("the player ended without a result");
    window_.setState("the player ended without a result");
    return PlayerEndedWithoutResult;
}

void PreviewSession::handleEvents()
{
    // XNextEvent blocks on an empty queue, so it is called only while XPending reports something.
    while (XPending(connection_) > 0) {
        XEvent event{};
        XNextEvent(connection_, &event);
        if (event.xany.window != window_.handle())
            continue;
        if (std::optional<platform::PostedMessage> posted = platform::decodePostedMessage(event))
            handleMessage(posted->message, posted->wParam, posted->lParam);
        else
            window_.handleEvent(event);
    }
}

void PreviewSession::handleMessage(platform::MessageId message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_PLAYER_READY)
        onPlayerReady(platform::WindowHandle(wParam));
    else if (message == platform::WM_ENABLE) {
        logEvent(std::string("enable: ") + (wParam ? "1" : "0"));
        window_.setInputEnabled(wParam != 0);
    } else if (message == WM_PLAYER_CLOSED)
        onPlayerClosed(wParam);
    else if (message == WM_PREVIEW_VERDICT)
        logEvent(describeVerdict(wParam, lParam));
    else if (message == WM_HOST_GIVE_WAY) {
        // The message is put together again because the age check reads both parameters: the
        // asking host's start from wParam and its process id from lParam.
        if (isAskedToGiveWay({window_.handle(), message, wParam, lParam}))
            giveWay();
        else
            logEvent("an older host's request to give way ignored");
    } else
        logEvent("message " + std::to_string(message) + " ignored");
}

void PreviewSession::onPlayerReady(platform::WindowHandle playerWindow)
{
    // The window is where the start message goes: an announcement of no window is not followed.
    if (!platform::isWindow(playerWindow)) {
        logEvent("ready ignored: window " + hexWindow(playerWindow) + " does not exist");
        return;
    }
    playerWindow_ = playerWindow;
    // A repeated ready changes the target window and gets another start message, but the first
    // time stays, so timed actions do not shift.
    if (!readyAt_)
        readyAt_ = secondsSinceStart();
    logEvent("ready: player window " + hexWindow(playerWindow));
    window_.setState("preview open in window " + hexWindow(playerWindow));
    if (!options_.sendStart) {
        logEvent("start withheld");
        return;
    }
    std::intptr_t mode = options_.audioMode ? 1 : 0;
    if (platform::postMessage(playerWindow, WM_PREVIEW_START, mode, 0))
        logEvent("start sent: wParam " + std::to_string(mode));
    else
        logEvent("start could not be sent");
}

void PreviewSession::onPlayerClosed(std::intptr_t result)
{
    // The first result stands. A later one changes neither the exit code nor the start of the
    // grace period that checkForEnd measures.
    if (result_) {
        logEvent("another result ignored: " + std::to_string(result));
        return;
    }
    result_ = result;
    resultAt_ = secondsSinceStart();
    std::string line = "result: " + std::to_string(result) + " " + describeResult(result);
    logEvent(line);
    // The player leaves the host disabled when it ends with a result: taking input again is ours.
    if (!window_.inputEnabled()) {
        window_.setInputEnabled(true);
        logEvent("input enabled again");
    }
    window_.setState(line);
}

// The preview ends as when the user closes its window through the window manager: the player
// deletes its file and ends; a player that has not shown a window yet is ended.
void PreviewSession::giveWay()
{
    // A second request must not restart the grace period, and after a result the player is already
    // expected to end by itself.
    if (replacedAt_ || result_)
        return;
    // Set before the player is asked or killed, so that its end is reported as Replaced unless a
    // result comes in as well.
    replacedAt_ = secondsSinceStart();
    window_.setState("closing the preview for a newer one");
    if (playerWindow_ != platform::NoWindow && platform::requestClose(playerWindow_)) {
        logEvent("a newer preview takes this one's place: the player is asked to close");
        return;
    }
    logEvent("a newer preview takes this one's place: ending the player");
    // The loop goes on after this; checkForEnd picks up the ended process in a later round.
    player_.kill();
}

void PreviewSession::runDueActions()
{
    // Times are relative to the first ready, so nothing runs before it, and without a ready the
    // actions never run.
    if (!readyAt_)
        return;
    double elapsed = secondsSinceStart() - *readyAt_;
    // All overdue actions run in one round, earliest first: at 2.3 s those for 1 s and 2 s both
    // run. The elapsed time is not read again in between, so one that falls due meanwhile waits
    // for the next round.
    while (!actions_.empty() && actions_.front().seconds <= elapsed) {
        // Copied before the erase, which would leave a reference to the front element invalid.
        TimedAction action = actions_.front();
        actions_.erase(actions_.begin());
        if (action.screenshot)
            takeScreenshot(*action.screenshot);
        else
            click(*action.click);
    }
}

void PreviewSession::takeScreenshot(const ScreenshotRequest& request)
{
    std::string error;
    if (saveScreenshot(request.path, error))
        logEvent("screenshot: " + request.path);
    else
        logEvent("screenshot failed: " + error);
}

void PreviewSession::click(const ClickRequest& request)
{
    // Looked up at the moment of the click, so a window that has moved is still hit. The place
    // counts from its top left corner: 20,30 in a window at 100,50 becomes 120,80 on the screen.
    std::optional<platform::Rect> rect = platform::windowRect(playerWindow_);
    if (!rect) {
        logEvent("click " + request.place.name + " skipped: the player window is gone");
        return;
    }
    platform::Point place = placePosition(request.place);
    platform::Point screen{rect->left + place.x, rect->top + place.y};
    std::string error;
    if (clickAt(screen, error))
        logEvent("click " + request.place.name + " at " + std::to_string(screen.x) + "," + std::to_string(screen.y));
    else
        logEvent("click " + request.place.name + " failed: " + error);
}

int PreviewSession::waitTimeMs() const
{
    double wait = ProcessCheckMs / 1000.0;
    // Wakes early for an action that is due sooner than the next process check: ready at 3 s,
    // action at 2 s and now 4.98 s gives about 20 ms instead of 50.
    if (readyAt_ && !actions_.empty())
        wait = std::min(wait, *readyAt_ + actions_.front().seconds - secondsSinceStart());
    // An overdue action makes the wait negative, which poll would take as waiting without limit;
    // zero makes it return at once.
    return std::max(0, int(wait * 1000));
}

}  // namespace movira::host
