#pragma once

// Drives the real Movira.exe as the host application does, on the test's private X server: a
// host window of the right class and title, a temporary copy of a media file, the launch line,
// the host's side of the messages, real pointer clicks (XTest) and pixels read back from the
// server.
#include "platform/posted_messages.h"
#include "platform/window_handle.h"
#include "tools/preview_host/child_process.h"
#include "tools/preview_host/host_window.h"
#include "tools/preview_host/named_places.h"
#include "tools/preview_host/prepared_preview.h"
#include "ui/xml_wnd.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace movira::platform {

// Failure messages name a rectangle by its edges.
inline void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << "}";
}

}  // namespace movira::platform

namespace movira::test {

using namespace std::chrono_literals;

// Screen pixels as 0xRRGGBB.
struct Pixels {
    platform::Rect rect;
    std::vector<std::uint32_t> rgb;

    std::uint32_t at(int x, int y) const
    {
        return rgb[size_t(y - rect.top) * size_t(rect.width()) + size_t(x - rect.left)];
    }
};
Pixels grabScreen(const platform::Rect& rect);

// The toolkit's event loop, which also decodes the messages posted to the host window, until
// `done` holds or the time passes; returns done().
bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout);
// The test process's own windows (the reference) have handled all that was sent so far and
// repainted; the host's messages meanwhile are observed as in pump().
void settleHere();

class PlayerSession {
public:
    PlayerSession();
    ~PlayerSession();

    // Starts the player on a fresh copy of `media` (a path, or a name in the generated test media).
    bool start(const std::string& media, std::optional<std::int64_t> declaredSize = {});
    // Starts the player on `path` itself, not a copy (the player deletes it at the end).
    bool startOn(const std::string& path);
    // Starts the player with these arguments (nothing of the host's preparation).
    bool startRaw(const std::vector<std::string>& arguments);

    bool waitReady();
    void sendStart(bool audioMode = false);
    // The player's WM_PLAYER_CLOSED result, once it came.
    bool waitClosed();
    // For a failure to say where the player is: what the host received, whether the player still
    // runs, which of its windows show where, whether it answers, and the stacks of its threads.
    std::string stateReport();
    // Waits for the player process to end; its wait status.
    std::optional<int> waitExit(std::chrono::milliseconds timeout = 15s);
    bool playerRunning();

    void click(const std::string& place);
    void clickAt(platform::Point windowPoint);
    // Presses the left button at one named place, moves the pointer in steps to another and
    // releases it there, as a hand drags a thumb.
    void drag(const std::string& fromPlace, const std::string& toPlace);
    // Turns the mouse wheel over a named place, away from the user for positive notches.
    void wheel(const std::string& place, int notches);
    // Gives the player's window the keyboard focus, as a click on it would under a window manager.
    void focusPlayer();
    // Presses and releases the key of an X key symbol (XK_...), with Shift held when asked.
    void pressKey(unsigned long keySymbol, bool shift = false);

    platform::WindowHandle playerWindow() const { return playerWindow_; }
    platform::Rect playerRect() const;
    platform::WindowHandle hostWindow() const { return hostWindow_; }
    // Destroys the host's window, as the end of a crashed host's process does.
    void destroyHostWindow();
    const host::PreviewDescription& description() const { return preview_->description; }
    const std::string& previewedFile() const { return preview_->copyPath(); }

    // What the host saw of the preview's end, in the order it saw it, each as its message or
    // the player window's destruction arrived (the X server keeps their order), with the state of
    // the previewed file and of the window looked at then: "file deleted", "window hidden" (once
    // each, before the message that found them so), "window gone", "host enabled", "host
    // disabled", "closed N", "verdict C".
    std::vector<std::string> hostEvents;
    // The player has taken every event the X server made of what this test sent so far (it answers
    // a ping in turn with its other events); false when it did not answer within a generous time.
    bool playerCaughtUp() const;
    // The player process has come to rest (every one of its threads asleep at one moment, on two
    // looks in a row, as one look reads the threads one after another) and what it drew before is
    // on the screen; false when it did not rest within a generous time. Whatever its threads do
    // when they wake next, they decide then.
    bool waitPlayerAtRest() const;

    // Every window in the X server's tree, at any depth, that was not there when the player was
    // started and is not this process's: the player's windows (its preview window, the video window,
    // the end overlay) and the frames a window manager gave them.
    std::vector<platform::WindowHandle> windowsSinceStart() const;

    std::optional<std::intptr_t> closedResult;
    std::vector<std::intptr_t> enableMessages;  // wParam of each WM_ENABLE, in order
    // The integrity verdict the player told: its class and the playable share in thousandths.
    std::optional<std::pair<std::intptr_t, std::intptr_t>> verdict;
    // Called with each message the player posts to the host, as it arrives.
    std::function<void(const platform::PostedMessage&)> onHostMessage;

private:
    platform::Point screenPoint(const std::string& place) const;
    void movePointerAway();
    void observe(const platform::PostedMessage& posted);
    void noteHostEvent(const std::string& event);

    std::unique_ptr<host::HostWindow> host_;
    platform::WindowHandle hostWindow_ = platform::NoWindow;
    std::optional<host::PreparedPreview> preview_;
    std::optional<host::ChildProcess> player_;
    platform::WindowHandle playerWindow_ = platform::NoWindow;
    std::vector<platform::WindowHandle> windowsBeforeStart_;
    bool fileDeletedNoted_ = false;
    bool windowHiddenNoted_ = false;
};

// The preview window's layout built in the test process at the bottom right of the screen: what
// the player's window must look like, region by region, when it shows the same page and texts.
class ReferenceWindow : public CXMLWnd {
public:
    ReferenceWindow();

    void showPage(int viewTab, int filePage);
    void setTexts(const host::PreviewDescription& description);
    void setText(const char* control, const std::string& text);
    // The rectangle of a named control in window coordinates.
    platform::Rect controlRect(const char* control) const;
    platform::Rect screenRect() const;
    // The middle of a named control of one of the file pages (several pages name their recover
    // button alike), in window coordinates.
    platform::Point pageControlCentre(int filePage, const char* control) const;
};

// Whether the player's window shows, in `region` (window coordinates), exactly what the reference
// shows there. Where the two windows overlap nothing is compared.
bool looksLike(const PlayerSession& session, const ReferenceWindow& reference, const platform::Rect& region);
// For a failed wait on looksLike: both windows' rectangles and the first pixel where they differ
// in `region`; both pictures are saved in the working folder as NAME-player.png and
// NAME-reference.png.
std::string describeDifference(const PlayerSession& session, const ReferenceWindow& reference,
                               const platform::Rect& region, const std::string& name);

// The windows of the clients at the top, mapped or not, bottom first: the root's children, or
// under a window manager the windows inside its frames.
std::vector<platform::WindowHandle> topLevelWindows();
// The top-level windows with this class and title.
std::vector<platform::WindowHandle> windowsNamed(const char* windowClass, const char* title);
bool isMapped(platform::WindowHandle window);
// The window's rectangle relative to its parent.
platform::Rect geometry(platform::WindowHandle window);
// The child windows of a window.
std::vector<platform::WindowHandle> childrenOf(platform::WindowHandle window);
// The root window's descendants, at any depth.
std::vector<platform::WindowHandle> allWindows();

}  // namespace movira::test
