/*
 * Puts real windows on an X display and checks modal runs, the quit message, timed loop runs, the
 * caption commands, centring, and the visuals chosen under a compositing manager. The fixture
 * gives every test a visible owner window, and the dialogs are created as its children or stand
 * alone. Tests post a message first and enter the loop afterwards, so the message waits in the
 * process-wide queue until the run takes it. X requests also take effect later, which is why the
 * tests settle before they read a geometry or a stacking order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/posted_message_queue.h"
#include "platform/window_registry.h"
#include "platform/window_visibility.h"
#include "tests/ui/ui_test_support.h"
#include "ui/skin_package_loader.h"

namespace movira {
namespace {

constexpr platform::MessageId ProbeMessage = platform::WM_APP + 1;

// Records, when the probe message arrives inside its modal run, whether its owner was enabled,
// and then closes with the code the probe carries.
class ProbeWnd : public CXMLWnd {
public:
    using CXMLWnd::CXMLWnd;
    // The test sets this before the run, since the handler asks about this handle.
    platform::WindowHandle owner = platform::NoWindow;
    // Starts as true so that a probe that never arrives fails the test's EXPECT_FALSE.
    bool ownerEnabledDuringRun = true;

protected:
    std::optional<std::intptr_t> handleCustomMessage(platform::MessageId message, std::intptr_t wParam,
                                                     std::intptr_t) override
    {
        if (message != ProbeMessage)
            return std::nullopt;
        // Read before close(), because once the run has ended the owner may already be enabled
        // again.
        ownerEnabledDuringRun = platform::isWindowEnabled(owner);
        // The posted wParam becomes the close code: 7 posted comes back as 7 from showModal().
        close(int(wParam));
        return 0;
    }
};

// The owner object is built from its layout's name before SetUp runs, but it becomes a window only
// after the skin is loaded. A failed create is fatal, so the test body is then skipped. Dialogs
// local to a test body are destroyed before this member, so none outlives its owner.
class WindowBehaviour : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSkinPackage();
        ASSERT_TRUE(owner.create(platform::NoWindow, "owner", toolkit::WS_POPUP | toolkit::WS_VISIBLE, 0));
    }
    test::RecordingWnd owner{"UFVideo.xml"};
};

TEST_F(WindowBehaviour, ModalRunDisablesTheOwnerAndReturnsTheCloseCode)
{
    ProbeWnd dialog("preview.xml");
    dialog.owner = owner.handle();
    ASSERT_TRUE(dialog.create(owner.handle(), "MOVIRA_", toolkit::WS_POPUP, toolkit::WS_EX_TOOLWINDOW));
    // Posted, not sent: the probe has to be handled inside the modal run, and nothing else in this
    // test would end that run.
    platform::postMessage(dialog.handle(), ProbeMessage, 7, 0);
    EXPECT_EQ(dialog.showModal(), 7);
    EXPECT_FALSE(dialog.ownerEnabledDuringRun);
    EXPECT_TRUE(platform::isWindowEnabled(owner.handle()));
    // Closing clears the handle while the dialog object itself lives on.
    EXPECT_EQ(dialog.handle(), platform::NoWindow);
}

TEST_F(WindowBehaviour, ModalRunLeavesTheOwnerDisabledWhenTheCallerEnablesIt)
{
    ProbeWnd dialog("preview.xml");
    dialog.owner = owner.handle();
    ASSERT_TRUE(dialog.create(owner.handle(), "MOVIRA_", toolkit::WS_POPUP, toolkit::WS_EX_TOOLWINDOW));
    platform::postMessage(dialog.handle(), ProbeMessage, 5, 0);
    EXPECT_EQ(dialog.showModal(toolkit::Window::OwnerEnabling::ByCaller), 5);
    EXPECT_EQ(dialog.handle(), platform::NoWindow);
    // With ByCaller the run still closes and returns its code, but enabling the owner is left to
    // whoever called it.
    EXPECT_FALSE(platform::isWindowEnabled(owner.handle()));
}

TEST_F(WindowBehaviour, QuitMessageEndsTheModalRunAndIsPostedAgain)
{
    CXMLWnd dialog("preview.xml");
    ASSERT_TRUE(dialog.create(owner.handle(), "MOVIRA_", toolkit::WS_POPUP, toolkit::WS_EX_TOOLWINDOW));
    // Queued before the run starts, so the loop meets it with no close code given.
    toolkit::postQuitMessage(3);
    dialog.showModal();
    // Quitting ends the run without closing the dialog, so the handle is still valid, yet the
    // owner is enabled again.
    EXPECT_NE(dialog.handle(), platform::NoWindow);
    EXPECT_TRUE(platform::isWindowEnabled(owner.handle()));
    // The run puts the quit message back, code 3 included, so that an outer loop can end too.
    // Taking it out here also keeps it from ending a loop in a later test.
    auto again = platform::PostedMessageQueue::instance().tryPop();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->message, platform::WM_QUIT);
    EXPECT_EQ(again->wParam, 3);
}

// A window that always has another message waiting (here each one posts the next) must not keep
// a timed run from returning.
TEST_F(WindowBehaviour, ATimedRunReturnsWhileMessagesKeepComing)
{
    int seen = 0;
    // Each probe handled posts exactly one more, so the queue does not run dry during the run.
    auto postNext = [&](const platform::PostedMessage& posted) {
        if (posted.message != ProbeMessage)
            return;
        ++seen;
        platform::postMessage(owner.handle(), ProbeMessage, 0, 0);
    };
    platform::postMessage(owner.handle(), ProbeMessage, 0, 0);
    // The condition never holds, so the 100 ms limit is what must end the run.
    toolkit::EventLoop::instance().run([] { return false; }, postNext, std::chrono::milliseconds(100));
    EXPECT_GT(seen, 1) << "the messages kept coming during the run";
    platform::PostedMessageQueue::instance().tryPop();  // the one still waiting
}

TEST_F(WindowBehaviour, CloseButtonClosesWithOneAndSystemCloseWithZero)
{
    CXMLWnd dialog("preview.xml");
    ASSERT_TRUE(dialog.create(owner.handle(), "MOVIRA_", toolkit::WS_POPUP | toolkit::WS_VISIBLE, 0));
    test::settle();
    // The click comes before the modal run, and showModal() must still return its close code of 1.
    test::clickAt(test::screenPoint(dialog, *dialog.findControl("closebtn")));
    EXPECT_EQ(dialog.showModal(), 1);

    CXMLWnd other("preview.xml");
    ASSERT_TRUE(other.create(owner.handle(), "MOVIRA_", toolkit::WS_POPUP | toolkit::WS_VISIBLE, 0));
    other.sendMessage(platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
    EXPECT_NE(other.handle(), platform::NoWindow) << "the close message is posted, not carried out at once";
    EXPECT_EQ(other.showModal(), 0);
}

TEST_F(WindowBehaviour, MaximiseAndRestoreSwapTheMaxAndRestoreButtons)
{
    CXMLWnd window("preview.xml");
    ASSERT_TRUE(window.create(platform::NoWindow, "MOVIRA_", toolkit::WS_POPUP | toolkit::WS_VISIBLE, 0));
    auto& maxButton = *window.findControl("maxbtn");
    auto& restoreButton = *window.findControl("restorebtn");
    // This layout starts with both buttons hidden. Maximising shows only the restore button and
    // restoring shows only the maximise button, so the starting state does not come back.
    EXPECT_FALSE(maxButton.isVisible());
    EXPECT_FALSE(restoreButton.isVisible());
    window.sendMessage(platform::WM_SYSCOMMAND, platform::SC_MAXIMIZE, 0);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_FALSE(maxButton.isVisible());
    EXPECT_TRUE(restoreButton.isVisible());
    window.sendMessage(platform::WM_SYSCOMMAND, platform::SC_RESTORE, 0);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_TRUE(maxButton.isVisible());
    EXPECT_FALSE(restoreButton.isVisible());
}

TEST_F(WindowBehaviour, CentresOverTheOwnerInsideTheWorkArea)
{
    XMoveResizeWindow(platform::display(), owner.handle(), 100, 80, 600, 400);
    test::settle();
    CXMLWnd dialog("preview/MedioEndShadeWnd.xml");
    ASSERT_TRUE(dialog.create(owner.handle(), "", toolkit::WS_POPUP | toolkit::WS_VISIBLE, 0));
    dialog.centerWindow();
    test::settle();
    auto rect = platform::windowRect(dialog.handle()).value();
    // The owner's middle is 100 + 600 / 2 = 400 across and 80 + 400 / 2 = 280 down.
    EXPECT_EQ((rect.left + rect.right) / 2, 400);
    EXPECT_EQ((rect.top + rect.bottom) / 2, 280);

    // An owner near the top-left corner would push the window off screen: it is kept inside.
    XMoveWindow(platform::display(), owner.handle(), 0, 0);
    test::settle();
    dialog.centerWindow();
    test::settle();
    rect = platform::windowRect(dialog.handle()).value();
    EXPECT_EQ(rect.left, 0);
    // The owner is still 400 high, so its middle is at 200. A dialog 365 high then starts at 200 -
    // 182 = 18, which is on screen, so only the left edge has to be held at 0.
    EXPECT_EQ(rect.top, 200 - 365 / 2);
}

TEST_F(WindowBehaviour, TranslucentLayoutGetsAnAlphaVisualOnlyWithACompositingManager)
{
    auto depthOf = [](platform::WindowHandle window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(platform::display(), window, &attributes);
        return attributes.depth;
    };
    CXMLWnd opaque("preview/MedioEndShadeWnd.xml");
    ASSERT_TRUE(opaque.create(platform::NoWindow, "", toolkit::WS_POPUP, 0));
    // Holds only on a display where no compositing manager is running yet.
    EXPECT_NE(depthOf(opaque.handle()), 32);

    // Stand in for a compositing manager by owning its selection.
    Display* connection = platform::display();
    // A compositing manager announces itself by owning this selection, with the screen's number at
    // the end, as in _NET_WM_CM_S0. The X server gives the selection up when the owning window is
    // destroyed.
    std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(connection));
    XSetSelectionOwner(connection, platform::atom(selection), owner.handle(), CurrentTime);
    test::settle();
    CXMLWnd translucent("preview/MedioEndShadeWnd.xml");
    ASSERT_TRUE(translucent.create(platform::NoWindow, "", toolkit::WS_POPUP, 0));
    EXPECT_EQ(depthOf(translucent.handle()), 32);
    // A layout without bktrans stays opaque.
    CXMLWnd main("preview.xml");
    ASSERT_TRUE(main.create(platform::NoWindow, "", toolkit::WS_POPUP, 0));
    EXPECT_NE(depthOf(main.handle()), 32);
}

TEST_F(WindowBehaviour, MainWindowCastsItsShadowOnlyWithACompositingManager)
{
    // Returns the root's children themselves, from the bottom of the stack to the top, and the
    // check on the shadow's place relies on that order. They are copied out because Xlib's array
    // has to be freed.
    auto topLevelCount = [] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(platform::display(), DefaultRootWindow(platform::display()), &root, &parent, &children, &count);
        std::vector<Window> windows(children, children + count);
        if (children)
            XFree(children);
        return windows;
    };
    CXMLWnd plain("preview.xml");
    ASSERT_TRUE(plain.create(platform::NoWindow, "", toolkit::WS_POPUP | toolkit::WS_VISIBLE, 0));
    test::settle();
    std::size_t withoutShadow = topLevelCount().size();
    // Hiding the window does not destroy it, so it stays among the root's children and in the
    // later count.
    plain.showWindow(false);

    Display* connection = platform::display();
    std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(connection));
    XSetSelectionOwner(connection, platform::atom(selection), owner.handle(), CurrentTime);
    CXMLWnd main("preview.xml");
    ASSERT_TRUE(main.create(platform::NoWindow, "", toolkit::WS_POPUP | toolkit::WS_VISIBLE, 0));
    XMoveWindow(connection, main.handle(), 100, 100);
    test::settle();
    auto windows = topLevelCount();
    // Two more than before: the main window and its shadow.
    ASSERT_EQ(windows.size(), withoutShadow + 2);
    // The shadow is the new 32-bit window, 25 pixels past each edge and stacked just below.
    Window shadow = None;
    for (Window w : windows) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(connection, w, &attributes);
        // The main window's own layout is opaque, so the depth of 32 tells the shadow from it.
        if (attributes.depth == 32 && attributes.override_redirect) {
            shadow = w;
            // With the window at 100, 100 the shadow starts at 100 - 25 = 75, and it is 2 * 25 =
            // 50 larger each way.
            EXPECT_EQ(attributes.x, 75);
            EXPECT_EQ(attributes.y, 75);
            EXPECT_EQ(attributes.width, 681 + 50);
            EXPECT_EQ(attributes.height, 547 + 50);
        }
    }
    ASSERT_NE(shadow, None);
    auto below = std::find(windows.begin(), windows.end(), shadow);
    // Checked first, because the next line reads the element after the shadow, the window directly
    // above it.
    ASSERT_NE(below + 1, windows.end());
    EXPECT_EQ(*(below + 1), main.handle());
}

}  // namespace
}  // namespace movira
