#include <gtest/gtest.h>

#include "ui/xml_wnd.h"

#include "platform/hung_window.h"
#include "platform/window_visibility.h"
#include "tests/ui/ui_test_support.h"
#include "ui/medio_end_shade_wnd.h"
#include "ui/preview_controls.h"
#include "ui/skin_package_loader.h"

#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>

extern char** environ;

namespace movira {
namespace {

std::string xClassOf(platform::WindowHandle window)
{
    XClassHint hint{};
    if (!XGetClassHint(platform::display(), window, &hint))
        return {};
    std::string name = hint.res_class ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

void expectControls(const toolkit::Window& window, std::initializer_list<std::string_view> names)
{
    for (std::string_view name : names)
        EXPECT_NE(window.findControl(name), nullptr) << window.layoutFile() << ": " << name;
}

TEST(XmlWnd, EachWindowIsBuiltFromTheLinkedPackageWithEveryControlItLooksUp)
{
    loadSkinPackage();
    CXMLWnd main("preview.xml");
    ASSERT_TRUE(main.create(platform::NoWindow, "MOVIRA_", 0x96C80000, toolkit::WS_EX_TOOLWINDOW));
    for (const PreviewControlName& control : PreviewControlNames) {
        if (!control.optional) {
            EXPECT_NE(main.findControl(control.name), nullptr) << control.name;
        }
    }
    // Optional, but shipped; the toolkit's own buttons; the too-large page's picture.
    expectControls(main, {"MsgFileInfo", "maxbtn", "restorebtn", "preview_toobigCtrl"});
    // Looked up by the main window but absent from the shipped layout.
    EXPECT_EQ(main.findControl(nameOf(PreviewControl::MsgIcon)), nullptr);
    // The media, failed and too-large pages each have one.
    EXPECT_EQ(main.findAll(nameOf(PreviewControl::RecoverBtn)).size(), 3u);
    EXPECT_EQ(main.clientRect().width(), 681);
    EXPECT_EQ(main.clientRect().height(), 547);

    CXMLWnd video("UFVideo.xml");
    ASSERT_TRUE(video.create(main.handle(), "", toolkit::WS_CHILD | toolkit::WS_VISIBLE, 0));
    CXMLWnd overlay("preview/MedioEndShadeWnd.xml");
    ASSERT_TRUE(overlay.create(main.handle(), "", toolkit::WS_POPUP | toolkit::WS_VISIBLE, toolkit::WS_EX_TOOLWINDOW));
    expectControls(overlay, {CMedioEndShadeWnd::ReplayButtonName});

    for (const CXMLWnd* window : {&main, &video, &overlay}) {
        EXPECT_EQ(window->windowClassName(), "XMLWnd");
        EXPECT_EQ(xClassOf(window->handle()), "XMLWnd");
    }
}

TEST(XmlWnd, AWindowShowsItsBackgroundColourBeforeItIsFirstPainted)
{
    // The video window is drawn by SDL, not by the toolkit: until the first picture arrives the
    // server itself must show the layout's colour, not what was on the screen before.
    loadSkinPackage();
    CXMLWnd video("UFVideo.xml");
    ASSERT_TRUE(video.create(platform::NoWindow, "", toolkit::WS_POPUP | toolkit::WS_VISIBLE, 0));
    XSync(platform::display(), False);  // mapped and cleared by the server; the loop has painted nothing
    XImage* image = XGetImage(platform::display(), video.handle(), 300, 200, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    EXPECT_EQ(pixel & 0xFFFFFF, 0xF1F1F9u);
}

TEST(XmlWnd, CursorInRectCountsLeftAndTopEdgesInAndRightAndBottomEdgesOut)
{
    loadSkinPackage();
    CXMLWnd window("UFVideo.xml");
    ASSERT_TRUE(window.create(platform::NoWindow, "", toolkit::WS_POPUP | toolkit::WS_VISIBLE, 0));
    XMoveWindow(platform::display(), window.handle(), 30, 40);
    test::settle();
    const toolkit::Rect rect{10, 20, 50, 60};
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {{10, 30, true},  {30, 20, true}, {49, 59, true}, {50, 30, false},
                          {30, 60, false}, {9, 30, false}, {30, 19, false}};
    for (const Case& c : cases) {
        test::movePointer({30 + c.x, 40 + c.y});
        EXPECT_EQ(window.isCursorInRect(rect), c.inside) << c.x << "," << c.y;
    }
}

// Runs the peer that creates a window with a missing layout; `watch` runs while it lives and
// gets its process id. The peer is ended if it has not exited ten seconds later, so a test
// cannot hang. Returns its exit code (-1 if it had to be ended) and its standard error.
std::pair<int, std::string> runMissingLayoutPeer(bool withDisplay, const std::function<void(pid_t)>& watch = {})
{
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        if (withDisplay || std::string_view(*e).substr(0, 8) != "DISPLAY=")
            environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(MOVIRA_MISSING_LAYOUT_PEER), nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
        return {-1, {}};
    }
    if (watch)
        watch(pid);
    int status = 0;
    bool exited = false;
    for (int i = 0; i < 200 && !exited; ++i) {
        exited = waitpid(pid, &status, WNOHANG) == pid;
        if (!exited)
            usleep(50'000);
    }
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::string output;
    std::array<char, 256> buffer;
    for (ssize_t n; (n = read(pipeFds[0], buffer.data(), buffer.size())) > 0;)
        output.append(buffer.data(), std::size_t(n));
    close(pipeFds[0]);
    return {exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

Window findTopLevelByName(const std::string& wanted)
{
    Display* connection = platform::display();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count);
    for (unsigned k = 0; k < count && found == None; ++k) {
        char* name = nullptr;
        if (XFetchName(connection, children[k], &name) && name) {
            if (wanted == name)
                found = children[k];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

TEST(XmlWnd, MissingLayoutWithoutDisplayReportsOnStandardErrorAndExitsWithOne)
{
    auto [code, output] = runMissingLayoutPeer(false);
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find("加载资源文件失败：missing.xml"), std::string::npos) << output;
}

TEST(XmlWnd, MissingLayoutShowsTheErrorBoxAndExitsWithOneOnceItIsDismissed)
{
    auto [code, output] = runMissingLayoutPeer(true, [](pid_t) {
        Window box = None;
        for (int i = 0; i < 100 && box == None; ++i) {
            usleep(50'000);
            box = findTopLevelByName("Duilib");
        }
        ASSERT_NE(box, None) << "no error box";
        // Pressed once the box shows and its loop has answered a ping sent after that: the press
        // then reaches a box that takes it.
        XWindowAttributes attributes{};
        for (int i = 0; i < 100 && !(XGetWindowAttributes(platform::display(), box, &attributes) &&
                                     attributes.map_state == IsViewable);
             ++i)
            usleep(50'000);
        ASSERT_EQ(attributes.map_state, IsViewable) << "the error box never showed";
        ASSERT_FALSE(platform::isHungWindow(box)) << "the error box does not answer";
        test::clickAt({attributes.x + attributes.width - 56, attributes.y + attributes.height - 30});
    });
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find("加载资源文件失败：missing.xml"), std::string::npos) << output;
}

}  // namespace
}  // namespace movira
