/*
 * Runs the player as a child process against a host window owned by the test, and checks what it
 * posts and what it draws. The PlayerSession constructor installs an observer that pump() and
 * settleHere() hand to the event loop, so the session's record of messages grows only while one of
 * those runs. A start call launches the process, waitReady() then pumps until the ready message
 * names the player's window, and the pointer, key and rectangle methods rely on that window.
 * ReferenceWindow lays out the same page in this process, and compare() grabs both from the screen
 * and looks for the first differing pixel.
 */
#include "tests/app/player_session.h"

#include "app/host_link.h"
#include "platform/hung_window.h"
#include "platform/posted_messages.h"
#include "platform/window_placement.h"
#include "platform/window_visibility.h"
#include "platform/x11_connection.h"
#include "tests/support/hang_watch.h"
#include "tests/support/loop_settling.h"
#include "tests/support/thread_rest.h"
#include "tests/support/thread_stacks.h"
#include "toolkit/event_loop.h"
#include "toolkit/option.h"
#include "toolkit/tab_layout.h"
#include "tools/preview_host/launch_line.h"
#include "tools/preview_host/pointer_click.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace movira::test {

// The rectangle is in root window coordinates. Pixels are stored row by row from its top left
// corner: in a grab 100 pixels wide, the one 3 right and 2 down is at index 2 * 100 + 3 = 203,
// which is how Pixels::at() finds it again.
Pixels grabScreen(const platform::Rect& rect)
{
    Display* connection = platform::display();
    XSync(connection, False);
    Pixels pixels{rect, std::vector<std::uint32_t>(size_t(rect.width()) * size_t(rect.height()))};
    XImage* image = XGetImage(connection, platform::rootWindow(), rect.left, rect.top, unsigned(rect.width()),
                              unsigned(rect.height()), AllPlanes, ZPixmap);
    // After a failed grab the result still has its full size, all zero, so at() stays within the
    // vector and reads black.
    if (!image)
        return pixels;
    for (int y = 0; y < rect.height(); ++y) {
        // The mask drops what the server keeps above the 24 colour bits, which would otherwise
        // make equal colours compare unequal.
        for (int x = 0; x < rect.width(); ++x)
            pixels.rgb[size_t(y) * size_t(rect.width()) + size_t(x)] = std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    }
    XDestroyImage(image);
    return pixels;
}

namespace {

// One observer serves the whole process. A second session alive at the same time would take the
// first one's place, and whichever ended first would clear it for both.
std::function<void(const platform::PostedMessage&)> currentObserver;

// Posted by the test to the host window when the player's window is destroyed, so that the
// destruction joins the host's messages in the order the X server delivered them.
constexpr platform::MessageId PlayerWindowGone = platform::WM_APP + 0x3F00;

// Below the test runner's time-out for these programs, so that a hung case says where it hangs.
[[maybe_unused]] const bool hangWatched = installHangWatch(std::chrono::seconds(100));

bool noButtonDown()
{
    ::Window root = 0;
    ::Window child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // The server's answer carries the button state in the mask; the other values are filled in
    // because the call demands them.
    XQueryPointer(platform::display(), platform::rootWindow(), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) == 0;
}

}  // namespace

bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // The loop sleeps until something arrives for this process; what the player shows changes
    // without that, so `done` is asked again at short intervals.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // `done` is asked before the loop runs, so a condition that already holds returns without any
    // message being taken. It is asked again for the result, so it runs at least twice and must
    // bear being repeated.
    while (!done() && std::chrono::steady_clock::now() < deadline)
        toolkit::EventLoop::instance().run(done, currentObserver, 20ms);
    return done();
}

void settleHere()
{
    settle(currentObserver);
}

// host_ is declared before hostWindow_ and so is initialised first, which the handle() call here
// depends on. Swapping the two members would break it.
PlayerSession::PlayerSession() : host_(host::HostWindow::create()), hostWindow_(host_->handle())
{
    // In the top left corner, so that the preview window centred over it stays clear of the
    // reference window in the bottom right one.
    XMoveWindow(platform::display(), hostWindow_, 0, 0);
    XSync(platform::display(), False);
    // The observer keeps a pointer to this session, so the session must stay where it was built
    // until its destructor clears the observer.
    currentObserver = [this](const platform::PostedMessage& posted) { observe(posted); };
}

PlayerSession::~PlayerSession()
{
    // Cleared before the members go, so that a later pump() or settleHere() does not call into a
    // session that no longer exists.
    currentObserver = nullptr;
}

void PlayerSession::observe(const platform::PostedMessage& posted)
{
    const platform::MessageId message = posted.message;
    const std::intptr_t wParam = posted.wParam;
    if (posted.window != hostWindow_)
        return;
    // The test's own message is taken out before onHostMessage, so that hook does not see it among
    // the messages of the player.
    if (message == PlayerWindowGone)
        return noteHostEvent("window gone");
    // The hook runs before the session records the message. On WM_PLAYER_READY, for example,
    // playerWindow() still returns NoWindow inside it at the first one.
    if (onHostMessage)
        onHostMessage(posted);
    if (message == WM_PLAYER_READY) {
        playerWindow_ = platform::WindowHandle(wParam);
        // The callback copies the window's handle instead of capturing the session, so it needs no
        // live session when the player's window goes.
        const platform::WindowHandle host = hostWindow_;
        toolkit::EventLoop::instance().watchForeignWindow(playerWindow_, [host] {
            platform::postMessage(host, PlayerWindowGone, 0, 0);
        });
    } else if (message == WM_PLAYER_CLOSED) {
        closedResult = wParam;
        noteHostEvent("closed " + std::to_string(wParam));
    } else if (message == platform::WM_ENABLE) {
        enableMessages.push_back(wParam);
        noteHostEvent(wParam ? "host enabled" : "host disabled");
    } else if (message == WM_PREVIEW_VERDICT) {
        verdict.emplace(wParam, posted.lParam);
        noteHostEvent("verdict " + std::to_string(wParam));
    }
}

// Nothing reports the deletion or the hiding by itself, so both are looked up whenever another
// event is noted. If "closed 0" arrives with the file already gone and the window unmapped, the
// list gains "file deleted", "window hidden", "closed 0" in that order. The two flags keep each
// from being added twice.
void PlayerSession::noteHostEvent(const std::string& event)
{
    // previewedFile() reads preview_, which only start() fills, so after startOn() or startRaw()
    // no deletion is noted.
    if (preview_ && !fileDeletedNoted_ && !std::filesystem::exists(previewedFile())) {
        fileDeletedNoted_ = true;
        hostEvents.push_back("file deleted");
    }
    // isMapped() is also false for a window whose attributes cannot be read, so a window that is
    // already destroyed counts as hidden here.
    if (playerWindow_ != platform::NoWindow && !windowHiddenNoted_ && !isMapped(playerWindow_)) {
        windowHiddenNoted_ = true;
        hostEvents.push_back("window hidden");
    }
    hostEvents.push_back(event);
}

// The round trip comes first, so the input sent by this test has reached the server before the
// ping does. Without a known player window the answer is false at once.
bool PlayerSession::playerCaughtUp() const
{
    XSync(platform::display(), False);
    // Short pings, repeated, so that a window that goes meanwhile (the preview closing) ends the
    // wait at once.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (playerWindow_ != platform::NoWindow && platform::isWindow(playerWindow_) &&
           std::chrono::steady_clock::now() < deadline) {
        if (!platform::isHungWindow(playerWindow_, 100ms))
            return true;
    }
    return false;
}

// One busy look sets the count back to zero: asleep, busy, asleep, asleep counts 1, 0, 1, 2 and
// ends the wait. At the time limit the round trip is still made, but the result is false.
bool PlayerSession::waitPlayerAtRest() const
{
    if (!player_)
        return false;
    const std::string process = std::to_string(player_->pid());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int restingLooks = 0;
    while (restingLooks < 2 && std::chrono::steady_clock::now() < deadline) {
        restingLooks = threadsAllAsleep(process) ? restingLooks + 1 : 0;
        if (restingLooks < 2)
            std::this_thread::sleep_for(1ms);
    }
    // The player's last drawing went to the server before its threads slept; a grab made after
    // this round trip sees it.
    XSync(platform::display(), False);
    return restingLooks >= 2;
}

void PlayerSession::destroyHostWindow()
{
    // hostWindow_ keeps the old handle, so hostWindow() still returns it after the window is gone.
    host_.reset();
    XSync(platform::display(), False);
}

// A path that exists, taken from the working folder if relative, wins over a file of the same name
// in the test media. preview_ is filled before the launch and stays filled if the launch then
// fails.
bool PlayerSession::start(const std::string& media, std::optional<std::int64_t> declaredSize)
{
    std::string source = std::filesystem::exists(media) ? media : std::string(MOVIRA_TEST_MEDIA_DIR "/") + media;
    auto prepared = host::preparePreview(source, declaredSize);
    if (!std::holds_alternative<host::PreparedPreview>(prepared))
        return false;
    preview_.emplace(std::move(std::get<host::PreparedPreview>(prepared)));
    auto line = host::buildLaunchLine(preview_->description);
    // The whole launch line goes to the player as a single argument, and nothing is started when
    // no line could be built.
    return line && startRaw({*line});
}

// preview_ stays empty on this way in, so description() and previewedFile() must not be called
// afterwards.
bool PlayerSession::startOn(const std::string& path)
{
    std::filesystem::path file(path);
    host::PreviewDescription description;
    description.titleText = file.filename().string();
    description.filePathName = path;
    description.filePath = file.parent_path().string();
    description.fileName = file.filename().string();
    // The declared size is 1 << 20 = 1048576 whatever the file's real length is.
    description.declaredSize = 1 << 20;
    auto line = host::buildLaunchLine(description);
    return line && startRaw({*line});
}

bool PlayerSession::startRaw(const std::vector<std::string>& arguments)
{
    // The list has to be taken before the process starts; a window the player opened earlier than
    // that would count as old and be missing from windowsSinceStart().
    windowsBeforeStart_ = allWindows();
    std::vector<std::string> command{MOVIRA_PLAYER};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string error;
    auto started = host::ChildProcess::start(command, error);
    if (!started)
        return false;
    player_.emplace(std::move(*started));
    return true;
}

bool PlayerSession::waitReady()
{
    // playerWindow_ is set by observe() while the loop runs and is not reset when the window goes,
    // so a later call returns at once.
    return pump([this] { return playerWindow_ != platform::NoWindow; }, 10s);
}

// Needs a successful waitReady() first, since the message goes to the window that the ready
// message named.
void PlayerSession::sendStart(bool audioMode)
{
    platform::postMessage(playerWindow_, WM_PREVIEW_START, audioMode ? 1 : 0, 0);
}

bool PlayerSession::waitClosed()
{
    return pump([this] { return closedResult.has_value(); }, 10s);
}

// Asks from the cheapest fact to the dearest and stops early if there is no process or it has
// ended. For a player that is running but silent, the ping alone can take the 20 seconds of
// playerCaughtUp().
std::string PlayerSession::stateReport()
{
    std::string report = "the host received:";
    for (const std::string& event : hostEvents)
        report += " [" + event + "]";
    if (hostEvents.empty())
        report += " nothing of the preview's end";
    if (!player_)
        return report + "\nno player was started";
    if (std::optional<int> status = player_->poll())
        return report + "\nthe player ended, " + host::describeWaitStatus(*status);
    report += "\nthe player runs; its windows on the screen:";
    for (platform::WindowHandle window : windowsSinceStart()) {
        if (!isMapped(window))
            continue;
        // A window may go between the listing and this call; it is then reported with an empty
        // rectangle.
        const platform::Rect rect = platform::windowRect(window).value_or(platform::Rect{});
        report += " " + std::to_string(window) + (window == playerWindow_ ? " (preview)" : "") + " at " +
                  std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.width()) +
                  "x" + std::to_string(rect.height()) + ";";
    }
    report += playerCaughtUp() ? "\nit answers the X server's pings" : "\nit does not answer the X server's pings";
    return report + "\nits threads:\n" + threadStacks(player_->pid());
}

bool PlayerSession::playerRunning()
{
    return player_ && !player_->poll();
}

std::optional<int> PlayerSession::waitExit(std::chrono::milliseconds timeout)
{
    if (!player_)
        return std::nullopt;
    std::optional<int> status;
    // pump() asks the condition once more after it first held, so status is written again and
    // poll() must keep giving the same answer after the end. When time runs out, status is left
    // empty.
    pump([&] { return (status = player_->poll()).has_value(); }, timeout);
    return status;
}

std::vector<platform::WindowHandle> PlayerSession::windowsSinceStart() const
{
    std::vector<platform::WindowHandle> added;
    for (platform::WindowHandle window : allWindows()) {
        // The event loop knows the windows of this process, so find() sorts out a reference window
        // created after the player was started.
        if (std::find(windowsBeforeStart_.begin(), windowsBeforeStart_.end(), window) == windowsBeforeStart_.end() &&
            !toolkit::EventLoop::instance().find(window))
            added.push_back(window);
    }
    return added;
}

platform::Rect PlayerSession::playerRect() const
{
    // Falls back to an empty rectangle at 0,0 when the window cannot be read; places worked out
    // from it then count from the screen's corner.
    return platform::windowRect(playerWindow_).value_or(platform::Rect{});
}

void PlayerSession::click(const std::string& place)
{
    clickAt(host::placePosition(host::parsePlace(place).value()));
}

// The point counts from the window's top left corner: 10,20 in a window at 100,50 is clicked at
// 110,70 on the screen.
void PlayerSession::clickAt(platform::Point windowPoint)
{
    platform::Rect window = playerRect();
    std::string error;
    host::clickAt({window.left + windowPoint.x, window.top + windowPoint.y}, error);
    movePointerAway();
}

void PlayerSession::drag(const std::string& fromPlace, const std::string& toPlace)
{
    // Both ends are fixed before the press, so a window that moves during the drag does not shift
    // the target.
    platform::Point from = screenPoint(fromPlace);
    platform::Point to = screenPoint(toPlace);
    Display* connection = platform::display();
    XTestFakeMotionEvent(connection, -1, from.x, from.y, CurrentTime);
    XSync(connection, False);
    XTestFakeButtonEvent(connection, 1, True, CurrentTime);
    constexpr int Steps = 8;
    // Multiplying before dividing spreads the rounding and lands exactly on the end: from 100 to
    // 180 the steps are 110, 120 and so on up to 180. Waiting after each step lets the player take
    // one move before the next is sent.
    for (int i = 1; i <= Steps; ++i) {
        XTestFakeMotionEvent(connection, -1, from.x + (to.x - from.x) * i / Steps, from.y + (to.y - from.y) * i / Steps,
                             CurrentTime);
        playerCaughtUp();
    }
    XTestFakeButtonEvent(connection, 1, False, CurrentTime);
    XSync(connection, False);
    movePointerAway();
}

void PlayerSession::wheel(const std::string& place, int notches)
{
    platform::Point at = screenPoint(place);
    Display* connection = platform::display();
    XTestFakeMotionEvent(connection, -1, at.x, at.y, CurrentTime);
    XSync(connection, False);
    // X reports a wheel as buttons, 4 for up and 5 for down, with one press and release per notch.
    // So -3 sends three pairs of button 5, and 0 only moves the pointer there and away.
    unsigned button = notches > 0 ? Button4 : Button5;
    for (int i = 0; i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(connection, button, True, CurrentTime);
        XTestFakeButtonEvent(connection, button, False, CurrentTime);
    }
    XSync(connection, False);
    movePointerAway();
}

void PlayerSession::focusPlayer()
{
    // The X server refuses the focus to a window that is not viewable, so the player's window must
    // be showing by now.
    XSetInputFocus(platform::display(), playerWindow_, RevertToParent, CurrentTime);
    XSync(platform::display(), False);
}

// The key goes to whichever window has the focus, so focusPlayer() usually comes first. A symbol
// is turned into a key only, without its modifier: for a capital letter the caller must ask for
// Shift too.
void PlayerSession::pressKey(unsigned long keySymbol, bool shift)
{
    Display* connection = platform::display();
    unsigned shiftKey = XKeysymToKeycode(connection, XK_Shift_L);
    unsigned key = XKeysymToKeycode(connection, keySymbol);
    if (shift)
        XTestFakeKeyEvent(connection, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(connection, key, True, CurrentTime);
    XTestFakeKeyEvent(connection, key, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(connection, shiftKey, False, CurrentTime);
    XSync(connection, False);
}

platform::Point PlayerSession::screenPoint(const std::string& place) const
{
    platform::Point inWindow = host::placePosition(host::parsePlace(place).value());
    platform::Rect window = playerRect();
    return {window.left + inWindow.x, window.top + inWindow.y};
}

void PlayerSession::movePointerAway()
{
    // A window manager holds the pointer's events while it looks at a press on a window (to focus
    // and raise it); a release it holds is delivered where the pointer is when it lets go. So the
    // pointer moves away, from every window so that nothing stays hot or shows a tooltip, only
    // once the server has taken every button up.
    pump(noButtonDown, 5s);
    XTestFakeMotionEvent(platform::display(), -1, 1279, 0, CurrentTime);
    // The player has then handled the pointer's leaving, so a grab that follows does not catch a
    // control still drawn as hot.
    playerCaughtUp();
}

ReferenceWindow::ReferenceWindow() : CXMLWnd("preview.xml")
{
    create(platform::NoWindow, "reference", toolkit::WS_POPUP | toolkit::WS_VISIBLE, 0);
    Display* connection = platform::display();
    int screen = DefaultScreen(connection);
    // Puts the window's far corner on the screen's: an 800x600 window on a 1920x1080 screen goes
    // to 1120,480. This keeps it away from the host window at 0,0, as overlapping parts are left
    // out of the comparison.
    XMoveWindow(connection, handle(), DisplayWidth(connection, screen) - clientRect().width(),
                DisplayHeight(connection, screen) - clientRect().height());
    // A window manager maps the window when it has framed it; it is drawn once it shows.
    pump([this] { return isMapped(handle()); }, 20s);
    settleHere();
}

void ReferenceWindow::showPage(int viewTab, int filePage)
{
    find<toolkit::TabLayout>("pageTab")->selectItem(viewTab);
    find<toolkit::TabLayout>("fileTab")->selectItem(filePage);
    // Indexed by viewTab, which must therefore be 0 to 2. The buttons are set separately from the
    // tab page they belong to, so a new page needs an entry here as well.
    const char* tabs[] = {"PreviewBtn", "DataHeadBtn", "FileInfoBtn"};
    find<toolkit::Option>(tabs[viewTab])->setSelected(true);
    settleHere();
}

// The texts pass through displayValue() here, whereas setText() shows its argument as given.
void ReferenceWindow::setTexts(const host::PreviewDescription& description)
{
    setText("MsgFileInfo", host::displayValue(description.titleText));
    setText("OffsetLabel", host::displayValue(description.offsets));
    setText("DataViewLabel", host::displayValue(description.data));
    setText("TextLabel", host::displayValue(description.text));
    setText("FileInfoLabel", host::displayValue(description.fileInfo));
}

void ReferenceWindow::setText(const char* control, const std::string& text)
{
    // The name must exist in the layout, because the control found is used without a check.
    findControl(control)->setText(text);
    settleHere();
}

platform::Rect ReferenceWindow::controlRect(const char* control) const
{
    return findControl(control)->rect();
}

platform::Point ReferenceWindow::pageControlCentre(int filePage, const char* control) const
{
    auto* pages = find<toolkit::TabLayout>("fileTab");
    // The search starts at the chosen page, not at the window, as a repeated name would otherwise
    // find another page's control. at() throws for a page number out of range.
    platform::Rect r = pages->children().at(size_t(filePage))->findControl(control)->rect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

platform::Rect ReferenceWindow::screenRect() const
{
    return platform::windowRect(handle()).value_or(platform::Rect{});
}

namespace {

// The player's window and the reference side by side in one region, as the screen shows them.
struct Comparison {
    // Both rectangles are in screen coordinates, while the region and firstDifference count from a
    // window's top left corner.
    platform::Rect player;
    platform::Rect mine;
    Pixels actual;
    Pixels expected;
    // The first pixel, in region coordinates, where the two differ outside their overlap.
    std::optional<platform::Point> firstDifference;
};

// Moves the region to each window's place on the screen and compares pixel by pixel, row by row
// from the top. An empty region has no difference.
Comparison compare(const PlayerSession& session, const ReferenceWindow& reference, const platform::Rect& region)
{
    Comparison c{session.playerRect(), reference.screenRect(), {}, {}, std::nullopt};
    c.actual = grabScreen({c.player.left + region.left, c.player.top + region.top, c.player.left + region.right,
                           c.player.top + region.bottom});
    c.expected = grabScreen(
        {c.mine.left + region.left, c.mine.top + region.top, c.mine.left + region.right, c.mine.top + region.bottom});
    for (int y = 0; y < region.height() && !c.firstDifference; ++y) {
        for (int x = 0; x < region.width(); ++x) {
            platform::Point onScreen{c.actual.rect.left + x, c.actual.rect.top + y};
            platform::Point onReference{c.expected.rect.left + x, c.expected.rect.top + y};
            // Where the windows overlap, the screen shows just one of them. A pixel is skipped if
            // the player's spot lies under the reference's rectangle or the reference's spot under
            // the player's, since either could be showing the wrong window.
            if (c.mine.contains(onScreen) || c.player.contains(onReference))
                continue;
            if (c.actual.at(onScreen.x, onScreen.y) != c.expected.at(onReference.x, onReference.y)) {
                c.firstDifference = platform::Point{region.left + x, region.top + y};
                // This leaves the row only; the outer loop's condition on firstDifference ends the
                // search.
                break;
            }
        }
    }
    return c;
}

bool savePng(const Pixels& pixels, const std::string& file)
{
    const int width = pixels.rect.width();
    const int height = pixels.rect.height();
    if (width <= 0 || height <= 0)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Copied row by row because cairo's stride is in bytes and may include padding after each row.
    // The format keeps a pixel as a 32-bit word with red, green and blue in the low 24 bits, the
    // same as Pixels, so no conversion is needed.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.rgb.data() + size_t(y) * size_t(width), width,
                    reinterpret_cast<std::uint32_t*>(data + size_t(y) * size_t(stride)));
    // Cairo has to be told that its memory was written to directly before it reads the surface
    // again.
    cairo_surface_mark_dirty(surface);
    const bool saved = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return saved;
}

std::string describe(const platform::Rect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

std::string hex(std::uint32_t rgb)
{
    // Room for six digits and the end mark; grabScreen() keeps values within 24 bits, so they do
    // not need more.
    char text[8];
    std::snprintf(text, sizeof text, "%06X", unsigned(rgb));
    return text;
}

}  // namespace

bool looksLike(const PlayerSession& session, const ReferenceWindow& reference, const platform::Rect& region)
{
    return !compare(session, reference, region).firstDifference;
}

std::string describeDifference(const PlayerSession& session, const ReferenceWindow& reference,
                               const platform::Rect& region, const std::string& name)
{
    // Compares afresh, so the player may have caught up since the failed wait; the report then
    // says so and no picture is saved.
    const Comparison c = compare(session, reference, region);
    std::string report = "player window at " + describe(c.player) + ", reference at " + describe(c.mine) + ", region " +
                         describe(region);
    if (!c.firstDifference)
        return report + ": alike now";
    const platform::Point at = *c.firstDifference;
    report += ": first differs at (" + std::to_string(at.x) + "," + std::to_string(at.y) + "), player " +
              hex(c.actual.at(c.player.left + at.x, c.player.top + at.y)) + ", reference " +
              hex(c.expected.at(c.mine.left + at.x, c.mine.top + at.y));
    const std::string stem = (std::filesystem::current_path() / name).string();
    if (savePng(c.actual, stem + "-player.png") && savePng(c.expected, stem + "-reference.png"))
        report += "; both saved as " + stem + "-{player,reference}.png";
    return report;
}

namespace {

bool hasClass(platform::WindowHandle window)
{
    XClassHint hint{};
    if (!XGetClassHint(platform::display(), window, &hint))
        return false;
    // Xlib allocates both strings for the caller, so they are freed even though only their
    // presence matters.
    XFree(hint.res_name);
    XFree(hint.res_class);
    return true;
}

// A window manager's frames have no class of their own; the client's window is inside.
void collectClients(platform::WindowHandle parent, std::vector<platform::WindowHandle>& found)
{
    // The search goes down only through windows without a class and stops at the first that has
    // one, so a client's inner windows are not listed.
    for (platform::WindowHandle window : childrenOf(parent)) {
        if (hasClass(window))
            found.push_back(window);
        else
            collectClients(window, found);
    }
}

}  // namespace

std::vector<platform::WindowHandle> topLevelWindows()
{
    std::vector<platform::WindowHandle> found;
    collectClients(platform::rootWindow(), found);
    return found;
}

std::vector<platform::WindowHandle> windowsNamed(const char* windowClass, const char* title)
{
    Display* connection = platform::display();
    std::vector<platform::WindowHandle> found;
    for (platform::WindowHandle window : topLevelWindows()) {
        XClassHint hint{};
        bool classMatches = false;
        if (XGetClassHint(connection, window, &hint)) {
            classMatches = hint.res_class && std::string(hint.res_class) == windowClass;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        char* name = nullptr;
        // A window without a name matches only an empty title.
        bool titleMatches = XFetchName(connection, window, &name) ? std::string(name) == title : *title == 0;
        if (name)
            XFree(name);
        if (classMatches && titleMatches)
            found.push_back(window);
    }
    return found;
}

bool isMapped(platform::WindowHandle window)
{
    XWindowAttributes attributes{};
    // IsViewable also requires every ancestor to be mapped, so a mapped window inside an unmapped
    // frame counts as not mapped.
    return XGetWindowAttributes(platform::display(), window, &attributes) && attributes.map_state == IsViewable;
}

platform::Rect geometry(platform::WindowHandle window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(platform::display(), window, &attributes))
        return {};
    return {attributes.x, attributes.y, attributes.x + attributes.width, attributes.y + attributes.height};
}

std::vector<platform::WindowHandle> childrenOf(platform::WindowHandle window)
{
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    std::vector<platform::WindowHandle> result;
    if (XQueryTree(platform::display(), window, &root, &parent, &children, &count)) {
        // With no children the count is zero and the result stays empty, the same as after a
        // failed query.
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

std::vector<platform::WindowHandle> allWindows()
{
    std::vector<platform::WindowHandle> found{platform::rootWindow()};
    // The list is its own queue: each window's children are appended and visited later, level by
    // level. With A and B under the root and C under A it grows to root, A, B, C. An index is used
    // because appending may move the vector's storage, which would invalidate an iterator.
    for (size_t next = 0; next < found.size(); ++next) {
        for (platform::WindowHandle child : childrenOf(found[next]))
            found.push_back(child);
    }
    // The root was put in only to start the walk and is not one of its own descendants.
    found.erase(found.begin());
    return found;
}

}  // namespace movira::test
