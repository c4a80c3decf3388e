#include "platform/window_lookup.h"

#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>
#include <vector>

namespace movira::platform {

namespace {

std::optional<std::vector<Window>> clientList(Display* connection, Window root)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(connection, root, atom("_NET_CLIENT_LIST"), 0, 65536, False, XA_WINDOW,
                                    &actualType, &actualFormat, &count, &remaining, &data);
    std::optional<std::vector<Window>> windows;
    if (status == Success && data && actualType == XA_WINDOW && actualFormat == 32) {
        auto* ids = reinterpret_cast<Window*>(data);
        windows.emplace(ids, ids + count);
    }
    if (data)
        XFree(data);
    return windows;
}

std::vector<Window> rootChildren(Display* connection, Window root)
{
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> windows;
    if (XQueryTree(connection, root, &rootReturn, &parent, &children, &count) && children)
        windows.assign(children, children + count);
    if (children)
        XFree(children);
    return windows;
}

std::optional<std::string> windowClass(Display* connection, Window window)
{
    XClassHint hint{};
    if (!XGetClassHint(connection, window, &hint))
        return std::nullopt;
    std::optional<std::string> result;
    if (hint.res_class)
        result = hint.res_class;
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return result;
}

std::optional<std::string> netWmName(Display* connection, Window window)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(connection, window, atom("_NET_WM_NAME"), 0, 65536, False, atom("UTF8_STRING"),
                                    &actualType, &actualFormat, &count, &remaining, &data);
    std::optional<std::string> name;
    if (status == Success && data && actualType == atom("UTF8_STRING") && actualFormat == 8)
        name.emplace(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return name;
}

std::optional<std::string> legacyWmName(Display* connection, Window window)
{
    XTextProperty property{};
    if (!XGetWMName(connection, window, &property) || !property.value)
        return std::nullopt;
    std::optional<std::string> name;
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(connection, &property, &list, &count) >= Success && list && count > 0)
        name = list[0];
    if (list)
        XFreeStringList(list);
    XFree(property.value);
    return name;
}

std::optional<std::string> windowTitle(Display* connection, Window window)
{
    if (auto name = netWmName(connection, window))
        return name;
    return legacyWmName(connection, window);
}

}  // namespace

WindowHandle findTopLevelWindow(std::string_view className, std::string_view title)
{
    Display* connection = threadDisplay();
    if (!connection)
        return NoWindow;
    Window root = DefaultRootWindow(connection);
    // Windows may vanish while they are examined; their errors are trapped and they do not match.
    X11ErrorTrap trap(connection);
    std::optional<std::vector<Window>> managed = clientList(connection, root);
    const std::vector<Window> candidates = managed ? std::move(*managed) : rootChildren(connection, root);
    for (Window window : candidates) {
        auto foundClass = windowClass(connection, window);
        if (!foundClass || *foundClass != className)
            continue;
        auto foundTitle = windowTitle(connection, window);
        if (foundTitle && *foundTitle == title)
            return window;
    }
    return NoWindow;
}

}  // namespace movira::platform
