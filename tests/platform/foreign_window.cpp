// Another process with a top-level window, standing in for the host in tests: prints the
// window's id, then one line "message wParam lParam" for each posted message it receives, and
// ends on WM_CLOSE or after a minute.
#include "platform/posted_message_wire.h"
#include "platform/x11_connection.h"

#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace movira::platform;

int main(int argc, char** argv)
{
    if (argc != 3 || !displayAvailable())
        return 2;
    Display* dpy = display();
    Window window = XCreateSimpleWindow(dpy, rootWindow(), 0, 0, 200, 100, 0, 0, 0);
    std::string className = argv[1];
    XClassHint hint{className.data(), className.data()};
    XSetClassHint(dpy, window, &hint);
    std::string title = argv[2];
    XChangeProperty(dpy, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XMapWindow(dpy, window);
    XSync(dpy, False);
    std::printf("%lu\n", window);
    std::fflush(stdout);

    alarm(60);
    while (true) {
        XEvent event{};
        XNextEvent(dpy, &event);
        auto posted = decodePostedMessage(event);
        if (!posted)
            continue;
        std::printf("%u %ld %ld\n", posted->message, static_cast<long>(posted->wParam),
                    static_cast<long>(posted->lParam));
        std::fflush(stdout);
        if (posted->message == WM_CLOSE)
            return 0;
    }
}
