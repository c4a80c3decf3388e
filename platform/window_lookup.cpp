/*
 * Searches the top-level windows for an exact class and a second exact text. The public functions
 * all end up in findTopLevels, which receives the reader for that text as a parameter: windowTitle
 * or windowRole. It takes its candidates from clientList or, failing that, rootChildren, and
 * collects the matches in that order. Readers return an optional, so a window that lacks the text
 * does not match even when an empty one is sought.
 */
#include "platform/window_lookup.h"

#include "platform/window_property.h"
#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>
#include <vector>

namespace movira::platform {

namespace {

// Nothing means the list could not be read, and only then does the caller turn to the root's
// children; a list that is present but empty is used as it is.
std::optional<std::vector<Window>> clientList(Display* connection, Window root)
{
    auto ids = readLongProperty(connection, root, atom("_NET_CLIENT_LIST"), XA_WINDOW);
    if (!ids)
        return std::nullopt;
    return std::vector<Window>(ids->begin(), ids->end());
}

std::vector<Window> rootChildren(Display* connection, Window root)
{
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> windows;
    // The server may answer with no children and a null array, so both the result and the pointer
    // are checked before copying.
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
    // Xlib allocates both strings of the hint, so the class is copied out before they are freed.
    // The resource name plays no part in the match but must be released too.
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
    return readTextProperty(connection, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
}

std::optional<std::string> legacyWmName(Display* connection, Window window)
{
    XTextProperty property{};
    if (!XGetWMName(connection, window, &property) || !property.value)
        return std::nullopt;
    std::optional<std::string> name;
    char** list = nullptr;
    int count = 0;
    // Negative results are errors, while a positive one counts characters that could not be
    // converted. Comparing with Success, which is 0, therefore still accepts a partly converted
    // name. Only the first string of the list is used.
    if (Xutf8TextPropertyToTextList(connection, &property, &list, &count) >= Success && list && count > 0)
        name = list[0];
    if (list)
        XFreeStringList(list);
    // The value belongs to the caller and is released on this path whether or not the conversion
    // worked.
    XFree(property.value);
    return name;
}

std::optional<std::string> windowTitle(Display* connection, Window window)
{
    // The test is whether a name was read, not whether it has any characters; WM_NAME is consulted
    // only when nothing came back.
    if (auto name = netWmName(connection, window))
        return name;
    return legacyWmName(connection, window);
}

}  // namespace

namespace {

// Every top-level window of the class whose text, as `textOf` reads it, is `text`, in the order of
// the window manager's client list (else of the root's children).
template <typename TextOf>
std::vector<WindowHandle> findTopLevels(std::string_view className, std::string_view text, TextOf textOf)
{
    std::vector<WindowHandle> found;
    Display* connection = threadDisplay();
    if (!connection)
        return found;
    Window root = DefaultRootWindow(connection);
    // Windows may vanish while they are examined; their errors are trapped and they do not match.
    X11ErrorTrap trap(connection);
    std::optional<std::vector<Window>> managed = clientList(connection, root);
    // Under a window manager the root's children are often its frames rather than the clients' own
    // windows, so the published list is preferred.
    const std::vector<Window> candidates = managed ? std::move(*managed) : rootChildren(connection, root);
    for (Window window : candidates) {
        // Comparing the class first spares reading the text of windows that cannot match.
        auto foundClass = windowClass(connection, window);
        if (!foundClass || *foundClass != className)
            continue;
        std::optional<std::string> foundText = textOf(connection, window);
        if (foundText && *foundText == text)
            found.push_back(window);
    }
    return found;
}

std::optional<std::string> windowRole(Display* connection, Window window)
{
    return readTextProperty(connection, window, atom("WM_WINDOW_ROLE"), XA_STRING);
}

// The search has already examined every candidate by now; this only picks the first match and
// turns an empty result into NoWindow.
WindowHandle firstOf(const std::vector<WindowHandle>& found)
{
    return found.empty() ? NoWindow : found.front();
}

}  // namespace

std::vector<WindowHandle> findTopLevelWindows(std::string_view className, std::string_view title)
{
    return findTopLevels(className, title, windowTitle);
}

WindowHandle findTopLevelWindow(std::string_view className, std::string_view title)
{
    return firstOf(findTopLevelWindows(className, title));
}

WindowHandle findTopLevelWindowByRole(std::string_view className, std::string_view role)
{
    return firstOf(findTopLevels(className, role, windowRole));
}

}  // namespace movira::platform
