/*
 * Tests the window services from two sides: the functions under test act on the library's own
 * connection, while a ForeignClient owns the windows and reads back what the server holds.
 * Requests on one connection are not ordered against the other, so XSync stands wherever one side
 * must see the other's change. The first tests cover geometry, visibility and properties, and the
 * later ones states, stacking and pings. No window manager is expected to run. Where its presence
 * matters, WindowManagerPresence publishes the properties of one for the length of a test.
 */
#include <gtest/gtest.h>

#include "platform/hung_window.h"
#include "platform/screen_geometry.h"
#include "platform/window_identity.h"
#include "platform/window_lookup.h"
#include "platform/window_placement.h"
#include "platform/window_relations.h"
#include "platform/window_stacking.h"
#include "platform/window_state.h"
#include "platform/window_visibility.h"
#include "platform/x11_connection.h"
#include "tests/platform/x11_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace movira::platform;
using movira::test::ForeignClient;

namespace {

// Reads up to 64 items of a property in format 32. A missing property gives an empty list, as the
// call then succeeds without data.
std::vector<long> longProperty(Display* dpy, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, name, False), 0, 64, False, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) == Success &&
        data) {
        // Xlib delivers format 32 items as longs, even where a long has 64 bits, so reading them
        // as 32-bit integers would go wrong.
        auto* items = reinterpret_cast<long*>(data);
        values.assign(items, items + count);
    }
    // Xlib allocated the buffer, so it has to go back through XFree and not free.
    if (data)
        XFree(data);
    return values;
}

// Gives a test a window owned by the foreign client. Both connections are asserted first, as the
// tests use both.
class WindowServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(client.get());
        ASSERT_TRUE(displayAvailable());
        window = client.createWindow("Probe", "probe");
    }
    ForeignClient client;
    Window window = None;
};

TEST_F(WindowServices, MoveAndRectangleInScreenCoordinates)
{
    // The rectangle is given by its edges, not its size: 230 - 30 is 200 wide and 190 - 40 is 150
    // high.
    moveWindow(window, {30, 40, 230, 190});
    auto rect = windowRect(window);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->left, 30);
    EXPECT_EQ(rect->top, 40);
    EXPECT_EQ(rect->width(), 200);
    EXPECT_EQ(rect->height(), 150);

    // A child reports its rectangle on the screen, not within its parent.
    Window child = XCreateSimpleWindow(client.get(), window, 0, 0, 10, 10, 0, 0, 0);
    XSync(client.get(), False);
    // The move is relative to the parent at (30, 40), so the child lands at 30 + 5 = 35 and 40 + 7
    // = 47 on the screen.
    moveWindow(child, {5, 7, 25, 17});
    auto childRect = windowRect(child);
    ASSERT_TRUE(childRect);
    EXPECT_EQ(childRect->left, 35);
    EXPECT_EQ(childRect->top, 47);
    EXPECT_EQ(childRect->width(), 20);
}

// A window manager places a new window itself unless its position was asked for; the size
// limits set before or after keep that request.
TEST_F(WindowServices, PlacedWindowAsksTheWindowManagerForItsPosition)
{
    setSizeLimits(window, {200, 150}, Size{200, 150});
    placeWindow(window, {60, 80});
    // Size limits and position share the WM_NORMAL_HINTS property. Writing it afresh here would
    // lose the position flag, so the limits have to be merged into what is there.
    setSizeLimits(window, {200, 150}, Size{200, 150});
    XSync(display(), False);

    auto rect = windowRect(window);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->left, 60);
    EXPECT_EQ(rect->top, 80);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(client.get(), window, &hints, &supplied));
    // This flag marks the position as asked for by the user.
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.max_width, 200);
}

TEST_F(WindowServices, ShowHideAndExistence)
{
    EXPECT_TRUE(isWindow(window));
    EXPECT_FALSE(isWindowVisible(window));
    showWindow(window);
    EXPECT_TRUE(isWindowVisible(window));
    hideWindow(window);
    EXPECT_FALSE(isWindowVisible(window));

    Window child = XCreateSimpleWindow(client.get(), window, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(client.get(), child);
    XSync(client.get(), False);
    EXPECT_FALSE(isWindowVisible(child));  // its parent is hidden
    showWindow(window);
    // The child was mapped all along, so showing the parent is enough to make it visible.
    EXPECT_TRUE(isWindowVisible(child));
    hideWindow(child);
    EXPECT_FALSE(isWindowVisible(child));
    EXPECT_TRUE(isWindowVisible(window));

    XDestroyWindow(client.get(), window);
    // From here on the id names nothing. Requests on it draw an X error, which by default ends the
    // program, so the calls below also test that such errors are handled.
    XSync(client.get(), False);
    EXPECT_FALSE(isWindow(window));
    EXPECT_FALSE(windowRect(window));
    showWindow(window);  // quietly nothing
    EXPECT_FALSE(isWindow(window));
}

TEST_F(WindowServices, OwnerTypeAndDecorations)
{
    Window owner = client.createWindow();
    EXPECT_EQ(ownerOf(window), NoWindow);
    setOwner(window, owner);
    EXPECT_EQ(ownerOf(window), owner);

    setWindowType(window, WindowType::Utility);
    XSync(display(), False);  // the property is read on another connection
    auto type = longProperty(client.get(), window, "_NET_WM_WINDOW_TYPE");
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(static_cast<Atom>(type[0]), XInternAtom(client.get(), "_NET_WM_WINDOW_TYPE_UTILITY", False));

    removeDecorations(window);
    XSync(display(), False);
    auto hints = longProperty(client.get(), window, "_MOTIF_WM_HINTS");
    // The property has five fields. The first says which others count, and the value 2 selects the
    // decorations in the third, where 0 asks for none.
    ASSERT_EQ(hints.size(), 5u);
    EXPECT_EQ(hints[0], 2);
    EXPECT_EQ(hints[2], 0);
}

TEST_F(WindowServices, ClassTitleAndCloseRequests)
{
    const std::string title = "Vorschau 预览";
    setWindowClass(window, "MoviraProbe");
    setWindowTitle(window, title);
    acceptCloseRequests(window);
    XSync(display(), False);
    // The fixture created the window with another class and title, so a match proves that both
    // were replaced.
    EXPECT_EQ(findTopLevelWindow("MoviraProbe", title), window);

    Atom deleteWindow = XInternAtom(client.get(), "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(client.get(), window, &protocols, &count));
    // Copied so that Xlib's list can be freed before the comparison.
    std::vector<Atom> list(protocols, protocols + count);
    XFree(protocols);
    EXPECT_EQ(list, std::vector<Atom>{deleteWindow});

    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.format = 32;
    request.xclient.message_type = XInternAtom(client.get(), "WM_PROTOCOLS", False);
    // Close requests and pings share the message type WM_PROTOCOLS, and only the first data item
    // tells them apart. The event is never sent. It can be built with this client's atoms because
    // atoms are the same for every connection to a server.
    request.xclient.data.l[0] = long(deleteWindow);
    EXPECT_TRUE(isCloseRequest(request));
    request.xclient.data.l[0] = long(XInternAtom(client.get(), "_NET_WM_PING", False));
    EXPECT_FALSE(isCloseRequest(request));
}

TEST_F(WindowServices, SizeLimitsFixedOrOpen)
{
    setSizeLimits(window, {300, 200}, Size{640, 480});
    XSync(display(), False);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(client.get(), window, &hints, &supplied));
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(hints.min_width, 300);
    EXPECT_EQ(hints.min_height, 200);
    EXPECT_EQ(hints.max_width, 640);
    EXPECT_EQ(hints.max_height, 480);

    setSizeLimits(window, {300, 200}, std::nullopt);
    XSync(display(), False);
    ASSERT_TRUE(XGetWMNormalHints(client.get(), window, &hints, &supplied));
    // The upper limit from the first call must be withdrawn, not merely left unset by the second.
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize);
}

// The entries of _NET_WM_STATE to put on a window, and whether they amount to maximised.
struct MaximizedCase {
    std::vector<const char*> states;
    bool maximized;
};

class MaximizedState : public ::testing::TestWithParam<MaximizedCase> {};

TEST_P(MaximizedState, BothDirectionsMakeMaximized)
{
    ForeignClient client;
    ASSERT_TRUE(displayAvailable());
    Window window = client.createWindow();
    std::vector<Atom> atoms;
    for (const char* name : GetParam().states)
        atoms.push_back(XInternAtom(client.get(), name, False));
    // An empty list still writes the property, with no items, so the first case tests an empty
    // state and not a missing one.
    XChangeProperty(client.get(), window, XInternAtom(client.get(), "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()), int(atoms.size()));
    XSync(client.get(), False);
    EXPECT_EQ(isMaximizedState(window), GetParam().maximized);
}

// One direction alone is not enough. The last case puts unrelated states around the two and names
// the horizontal one first, so neither position nor order may matter.
INSTANTIATE_TEST_SUITE_P(States, MaximizedState,
                         ::testing::Values(MaximizedCase{{}, false},
                                           MaximizedCase{{"_NET_WM_STATE_MAXIMIZED_VERT"}, false},
                                           MaximizedCase{{"_NET_WM_STATE_MAXIMIZED_HORZ"}, false},
                                           MaximizedCase{{"_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MAXIMIZED_HORZ",
                                                          "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MAXIMIZED_VERT"},
                                                         true}));

TEST(MaximizedState, VanishedWindowIsNotMaximized)
{
    ForeignClient client;
    ASSERT_TRUE(displayAvailable());
    Window window = client.createWindow();
    XDestroyWindow(client.get(), window);
    XSync(client.get(), False);
    EXPECT_FALSE(isMaximizedState(window));
}

TEST_F(WindowServices, ForegroundAndTopmostWithoutWindowManager)
{
    Window other = client.createWindow("", "", true);
    // X refuses the focus to a window that is not viewable, so it has to be shown before
    // setForeground.
    showWindow(window);
    XSync(client.get(), False);
    setTopmost(window, true);
    setForeground(window);
    XSync(display(), False);

    Window focus = None;
    int revert = 0;
    XGetInputFocus(client.get(), &focus, &revert);
    EXPECT_EQ(focus, window);

    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(client.get(), DefaultRootWindow(client.get()), &root, &parent, &children, &count));
    ASSERT_GT(count, 0u);
    // XQueryTree lists the children from bottom to top, so the last entry is the topmost window.
    EXPECT_EQ(children[count - 1], window);  // top of the stack, above `other`
    EXPECT_NE(children[count - 1], other);
    XFree(children);
}

// What a window manager shows of itself: the root names a check window that names itself.
class WindowManagerPresence {
public:
    // The check window has to point to itself as well as being named by the root. That is how
    // clients tell a living manager from a property left by one that has ended.
    explicit WindowManagerPresence(ForeignClient& client) : client_(client), check_(client.createWindow())
    {
        setCheck(DefaultRootWindow(client_.get()));
        setCheck(check_);
        XSync(client_.get(), False);
    }
    ~WindowManagerPresence()
    {
        // The root window outlives this client, so its property would stay behind and make later
        // tests believe in a manager.
        XDeleteProperty(client_.get(), DefaultRootWindow(client_.get()),
                        XInternAtom(client_.get(), "_NET_SUPPORTING_WM_CHECK", False));
        XDestroyWindow(client_.get(), check_);
        XSync(client_.get(), False);
    }

private:
    void setCheck(Window on)
    {
        XChangeProperty(client_.get(), on, XInternAtom(client_.get(), "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&check_), 1);
    }
    ForeignClient& client_;
    Window check_;
};

// A minimised or maximised window of a running player is unmapped or not yet managed when a
// second player brings it forward: only its ABOVE state may change, the rest is the manager's.
TEST_F(WindowServices, TopmostOnAnUnmappedWindowChangesOnlyItsAboveState)
{
    // Has to live until the end of the test, since its destructor takes the signs of a manager
    // away again.
    WindowManagerPresence manager(client);
    Display* dpy = client.get();
    const long hidden = long(XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False));
    const long maximised = long(XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    const long above = long(XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False));
    long initial[] = {hidden, maximised};
    XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(initial), 2);
    XSync(dpy, False);

    // Each value is applied twice. The second true must not add another ABOVE, and the second
    // false must find nothing more to remove. The expected list goes from hidden, maximised, above
    // back to hidden, maximised, so the entries already there keep their order and a new one goes
    // to the end.
    for (bool topmost : {true, true, false, false}) {
        setTopmost(window, topmost);
        XSync(display(), False);
        std::vector<long> expected{hidden, maximised};
        if (topmost)
            expected.push_back(above);
        EXPECT_EQ(longProperty(dpy, window, "_NET_WM_STATE"), expected) << "topmost " << topmost;
    }
}

TEST_F(WindowServices, WorkAreaAndCursor)
{
    Display* dpy = client.get();
    // No work area has been published by this test yet, so the whole screen is expected.
    Rect screen = workAreaAt({5, 5});
    EXPECT_EQ(screen.left, 0);
    EXPECT_EQ(screen.width(), DisplayWidth(dpy, DefaultScreen(dpy)));

    // The property holds left, top, width and height, so the bottom edge is 30 + 900 = 930.
    long area[4] = {0, 30, 1280, 900};
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
    XSync(dpy, False);
    Rect managed = workAreaAt({100, 100});
    EXPECT_EQ(managed.top, 30);
    EXPECT_EQ(managed.bottom, 930);
    EXPECT_EQ(workAreaAt({100, 10}).top, 0);  // outside the work area: the screen

    // With the root as destination and no source window, the pointer goes to these coordinates on
    // the screen.
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, 123, 45);
    XSync(dpy, False);
    Point cursor = cursorPosition();
    EXPECT_EQ(cursor.x, 123);
    EXPECT_EQ(cursor.y, 45);
}

TEST_F(WindowServices, HungWindowTest)
{
    using namespace std::chrono_literals;
    EXPECT_FALSE(isHungWindow(window, 200ms));  // takes no pings: cannot be tested

    // A window that takes pings, with nobody answering.
    Atom ping = XInternAtom(client.get(), "_NET_WM_PING", False);
    // This replaces the window's whole protocol list. Since nothing reads the client's events at
    // this point, the ping goes unanswered and the 200 ms run out.
    XSetWMProtocols(client.get(), window, &ping, 1);
    XSync(client.get(), False);
    EXPECT_TRUE(isHungWindow(window, 200ms));

    // The same window with an event loop that answers.
    std::atomic<bool> stop{false};
    Display* dpy = client.get();
    // This thread alone uses the client's connection while the loop runs, and the main thread
    // stays within isHungWindow.
    std::thread loop([&] {
        while (!stop) {
            // The short wait lets the loop notice stop within about 100 ms even when no message
            // comes.
            auto event = client.waitFor([](const XEvent& e) { return e.type == ClientMessage; }, 100ms);
            if (event)
                answerPing(dpy, *event);
        }
    });
    // The long limit leaves a slow machine time to answer.
    bool hung = isHungWindow(window, 5s);
    stop = true;
    // A thread still joinable when destroyed ends the program, so the join comes before the check
    // and before the fixture closes the connection.
    loop.join();
    EXPECT_FALSE(hung);
}

TEST(HungWindow, AcceptPingsKeepsOtherProtocols)
{
    ForeignClient client;
    ASSERT_TRUE(displayAvailable());
    Window window = client.createWindow();
    Atom deleteWindow = XInternAtom(client.get(), "WM_DELETE_WINDOW", False);
    XSetWMProtocols(client.get(), window, &deleteWindow, 1);
    XSync(client.get(), False);
    acceptPings(window);
    // The repeated call must not enter the ping protocol twice. The expected list has it once,
    // behind the close protocol that was there before.
    acceptPings(window);
    XSync(display(), False);
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(client.get(), window, &protocols, &count));
    std::vector<Atom> list(protocols, protocols + count);
    XFree(protocols);
    EXPECT_EQ(list, (std::vector<Atom>{deleteWindow, XInternAtom(client.get(), "_NET_WM_PING", False)}));
}

}  // namespace
