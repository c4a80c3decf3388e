#include "platform/window_identity.h"

#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>

namespace movira::platform {

void setWindowClass(WindowHandle window, std::string_view className)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    std::string classPart(className);
    std::string resourceName = "movira";
    XClassHint hint{resourceName.data(), classPart.data()};
    XSetClassHint(connection, window, &hint);
}

void setWindowTitle(WindowHandle window, std::string_view title)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    std::string name(title);
    XStoreName(connection, window, name.c_str());
    XChangeProperty(connection, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), int(name.size()));
}

void setWindowRole(WindowHandle window, std::string_view role)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    std::string name(role);
    XChangeProperty(connection, window, atom("WM_WINDOW_ROLE"), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), int(name.size()));
}

void acceptCloseRequests(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    Atom deleteWindow = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(connection, window, &deleteWindow, 1);
}

bool isCloseRequest(const XEvent& event)
{
    return event.type == ClientMessage && event.xclient.message_type == atom("WM_PROTOCOLS") &&
           Atom(event.xclient.data.l[0]) == atom("WM_DELETE_WINDOW");
}

}  // namespace movira::platform
