// Saves a PNG of each skinned window, as the X server shows it, with placeholder texts where the
// windows show the host's, and of the error box of a broken layout. Runs its own private X server.
//   skin_shots <output-folder> [--scale 2]
#include "platform/posted_messages.h"
#include "platform/x11_connection.h"
#include "toolkit/event_loop.h"
#include "toolkit/label.h"
#include "toolkit/message_box.h"
#include "toolkit/option.h"
#include "toolkit/slider.h"
#include "toolkit/tab_layout.h"
#include "ui/full_screen_view.h"
#include "ui/skin_package_loader.h"
#include "ui/xml_wnd.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

using namespace movira;

namespace {

// A private X server large enough for the windows at scale 2; it ends with this process.
bool startServer()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    if (fork() == 0) {
        // The kernel kills the child when its parent ends. The setting survives the exec, so no
        // server is left behind even after a crash.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The duplicate does not inherit close-on-exec, so descriptor 3 stays open across execlp
        // while the original pipe ends close.
        dup2(fds[1], 3);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        // With -displayfd the server picks a free display number itself and writes it, followed by
        // a newline, to the given descriptor.
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", "2000x1600x24",
               static_cast<char*>(nullptr));
        // Reached only if execlp fails. _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    // With the parent's write end closed, a server that dies early makes read return 0 at once
    // instead of leaving the loop to wait for its timeout.
    close(fds[1]);
    std::string number;
    char c = 0;
    pollfd descriptor{fds[0], POLLIN, 0};
    // Waits up to 15 seconds for each byte and stops at the newline; without that newline the
    // number may be incomplete and is rejected below.
    while (poll(&descriptor, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty() || c != '\n')
        return false;
    // X clients read DISPLAY when they connect, so this must happen before the first connection is
    // opened.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

// A hex view of made-up bytes, long enough for the data view to scroll.
struct HexView {
    std::string offsets, data, text;
};

// Builds three columns with 40 matching lines each, so that offsets, bytes and text line up when
// shown side by side.
HexView placeholderHexView()
{
    const char header[] = "....ftypisom....isomiso2avc1mp41....free..z.mdat";
    HexView view;
    for (int row = 0; row < 40; ++row) {
        char line[64];
        std::snprintf(line, sizeof line, "%08X\n", row * 16);
        view.offsets += line;
        for (int i = 0; i < 16; ++i) {
            int index = row * 16 + i;
            // The 48 header characters fill the first three rows, without their terminator. After
            // that the bytes come from a formula and are the same in every run: index 48 gives
            // 1787 & 0xFF, which is FB.
            unsigned char byte = index < int(sizeof header) - 1 ? header[index] : (index * 37 + 11) & 0xFF;
            std::snprintf(line, sizeof line, "%02X%s", byte, i == 15 ? "\n" : " ");
            view.data += line;
            view.text += byte >= 0x20 && byte < 0x7F ? char(byte) : '.';
        }
        view.text += '\n';
    }
    return view;
}

const char* const FileInfo =
    "<b>文件名：</b>holiday.mp4<n><b>大小：</b>0.7KB<n><b>路径：</b>E:\\Restore\\tmp\\<n>"
    "<b>修改时间：</b>2024-05-01 12:00:00<n><c #FF1372FF>可恢复</c>";

// Controls are looked up by name and skipped where a layout lacks them, so one function serves all
// the windows.
void fillPlaceholders(CXMLWnd& window)
{
    auto set = [&](const char* name, const char* text) {
        if (auto* label = window.find<toolkit::Label>(name))
            label->setText(text);
    };
    set("MsgFileInfo", "holiday.mp4 [0.7KB]");
    // Built on the first call and kept for the later shots.
    static const HexView hex = placeholderHexView();
    set("OffsetLabel", hex.offsets.c_str());
    set("DataViewLabel", hex.data.c_str());
    set("TextLabel", hex.text.c_str());
    set("FileInfoLabel", FileInfo);
    set("timeLab", "00:00:12/00:01:40");
    // As the main window sets them up and the first reports move them.
    if (auto* volume = window.find<toolkit::Slider>("audioSlid")) {
        volume->setMaxValue(128);
        volume->setValue(128);
    }
    if (auto* seek = window.find<toolkit::Slider>("playSeek"))
        seek->setValue(12);
}

// Lets the window be mapped and drawn.
void settle()
{
    // Makes the server process the pending requests before the loop waits for the resulting
    // events. The second XSync does the same for the drawing, so that a capture after it sees the
    // finished window.
    XSync(platform::display(), False);
    toolkit::EventLoop::instance().run([] { return false; }, {}, std::chrono::milliseconds(300));
    XSync(platform::display(), False);
}

// Copies the window's pixels from the server into a cairo image and writes that as PNG. Returns
// false if the image cannot be fetched or written.
bool savePng(platform::WindowHandle window, const std::filesystem::path& file)
{
    Display* connection = platform::display();
    XWindowAttributes attributes{};
    XGetWindowAttributes(connection, window, &attributes);
    XImage* image = XGetImage(connection, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
    // cairo wants a flush before its pixels are touched directly and mark_dirty afterwards;
    // otherwise it may work with stale data.
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    // A row may be padded beyond four bytes per pixel, so rows are addressed by the stride and not
    // by the width.
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < attributes.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + y * stride);
        for (int x = 0; x < attributes.width; ++x)
            row[x] = std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
    }
    cairo_surface_mark_dirty(surface);
    bool saved = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    XDestroyImage(image);
    std::printf("%s %s\n", saved ? "saved" : "failed", file.c_str());
    return saved;
}

bool shoot(const char* layout, const std::filesystem::path& file, const std::function<void(CXMLWnd&)>& prepare = {})
{
    CXMLWnd window(layout);
    if (!window.create(platform::NoWindow, "MOVIRA_", toolkit::WS_POPUP | toolkit::WS_VISIBLE,
                       toolkit::WS_EX_TOOLWINDOW))
        return false;
    fillPlaceholders(window);
    // Runs after the placeholders and before settle(), so whatever it changes is drawn by the time
    // of the capture.
    if (prepare)
        prepare(window);
    settle();
    return savePng(window.handle(), file);
}

// The main window with one file page, or one of the other views.
std::function<void(CXMLWnd&)> showPage(int filePage, int view = 0, const char* tab = nullptr)
{
    // Captures by value because the function is called after showPage has returned. The layout
    // must contain both tab layouts, since they are used without a check.
    return [=](CXMLWnd& window) {
        window.find<toolkit::TabLayout>("fileTab")->selectItem(filePage);
        window.find<toolkit::TabLayout>("pageTab")->selectItem(view);
        if (tab)
            window.find<toolkit::Option>(tab)->setSelected(true);
    };
}

::Window findTopLevel(const char* name)
{
    Display* connection = platform::display();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = None;
    // Looks only at direct children of the root. That is enough here: no window manager runs on
    // the private server that could put windows into frames.
    XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count);
    for (unsigned k = 0; k < count && found == None; ++k) {
        char* title = nullptr;
        if (XFetchName(connection, children[k], &title) && title) {
            found = std::strcmp(title, name) == 0 ? children[k] : None;
            XFree(title);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The focus ring, as Tab leaves it on the control bar's play/pause button.
std::function<void(CXMLWnd&)> showFocusRing()
{
    return [](CXMLWnd& window) {
        showPage(4)(window);
        // The page with the control bar is selected first, then the focus is set on its button.
        window.setFocus(window.findControl("playPauseOpt"));
    };
}

// The media page in the full-screen view: a black video surface across the monitor and the
// control bar along its bottom edge, as while the pointer moves.
bool shootFullScreen(const std::filesystem::path& file)
{
    CXMLWnd window("preview.xml");
    if (!window.create(platform::NoWindow, "MOVIRA_", toolkit::WS_POPUP | toolkit::WS_VISIBLE,
                       toolkit::WS_EX_TOOLWINDOW))
        return false;
    fillPlaceholders(window);
    showPage(4)(window);
    toolkit::Control* bar = window.findControl("medioSetHor");
    FullScreenView view(window, *bar, bar->fixedHeight(), {});
    settle();
    view.placeBar();
    // The engine's black picture area, as the video window shows it before the first picture.
    Display* connection = platform::display();
    const toolkit::Rect rect = view.videoRect();
    // The rectangle is in layout units and X counts pixels, so both sides are multiplied by the
    // scale.
    const int scale = window.scale();
    ::Window video = XCreateSimpleWindow(connection, window.handle(), 0, 0, unsigned(rect.width() * scale),
                                         unsigned(rect.height() * scale), 0, 0, BlackPixel(connection, 0));
    XMapWindow(connection, video);
    settle();
    const bool saved = savePng(window.handle(), file);
    // The surface is destroyed here, while its parent window still exists.
    XDestroyWindow(connection, video);
    return saved;
}

// The error box a broken layout brings up; it is captured and closed once it is drawn.
bool shootErrorBox(const std::filesystem::path& file)
{
    bool saved = false;
    // Has to be armed before the box is shown, because showErrorBox returns only after the box
    // closes. The timer then fires while the box is up, captures it and posts the close message.
    toolkit::EventLoop::instance().startTimer(std::chrono::milliseconds(300), [&] {
        ::Window box = findTopLevel("Duilib");
        saved = box != None && savePng(box, file);
        platform::postMessage(box, platform::WM_CLOSE, toolkit::IDOK, 0);
    });
    toolkit::showErrorBox("加载资源文件失败：preview.xml", "Duilib");
    return saved;
}

void useScale(int scale)
{
    if (scale < 2)
        return;
    // 192 dpi is twice the usual 96. The string goes into the root window's resource property,
    // where toolkits look for Xft.dpi. Every scale from 2 up gets this same value.
    const char resources[] = "Xft.dpi:\t192\n";
    Display* connection = platform::display();
    XChangeProperty(connection, DefaultRootWindow(connection), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources), int(std::strlen(resources)));
    XSync(connection, False);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output-folder> [--scale 2]\n", argv[0]);
        return 2;
    }
    // Text that is not a number becomes 0 and counts as the normal scale.
    int scale = argc >= 4 && std::string(argv[2]) == "--scale" ? std::atoi(argv[3]) : 1;
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    if (!startServer()) {
        std::fprintf(stderr, "skin_shots: Xvfb did not start\n");
        return 1;
    }
    // The scale has to be on the server before the skin is loaded and the first window is created.
    useScale(scale);
    loadSkinPackage();
    std::string suffix = scale >= 2 ? "@2x.png" : ".png";
    // The chain stops at the first shot that fails; pictures saved before it stay in the folder,
    // and the exit code becomes 1.
    bool ok = shoot("preview.xml", folder / ("preview-loading" + suffix), showPage(0)) &&
              shoot("preview.xml", folder / ("preview-media" + suffix), showPage(4)) &&
              shoot("preview.xml", folder / ("preview-failed" + suffix), showPage(5)) &&
              shoot("preview.xml", folder / ("preview-too-large" + suffix), showPage(7)) &&
              shoot("preview.xml", folder / ("preview-data-view" + suffix), showPage(0, 1, "DataHeadBtn")) &&
              shoot("preview.xml", folder / ("preview-file-info" + suffix), showPage(0, 2, "FileInfoBtn")) &&
              shoot("preview.xml", folder / ("preview-focus-ring" + suffix), showFocusRing()) &&
              shootFullScreen(folder / ("preview-full-screen" + suffix)) &&
              shoot("preview/MedioEndShadeWnd.xml", folder / ("end-overlay" + suffix)) &&
              shoot("UFVideo.xml", folder / ("video-surface" + suffix)) &&
              shootErrorBox(folder / ("error-box" + suffix));
    return ok ? 0 : 1;
}
