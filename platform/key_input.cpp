/*
 * Turns an X key press into a virtual key in two steps: the key's first symbol is looked up
 * whatever modifiers are held, then mapped by range or by table. Shift, Control and Alt are
 * reported beside it as flags.
 */
#include "platform/key_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace movira::platform {

namespace {

// Several symbols may share one key, as the main and the keypad Enter do.
constexpr std::array<std::pair<KeySym, int>, 19> NamedKeys{{
    {XK_Tab, VK_TAB},       {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN},
    {XK_Escape, VK_ESCAPE}, {XK_space, VK_SPACE},      {XK_Prior, VK_PRIOR},   {XK_KP_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},     {XK_KP_Next, VK_NEXT},     {XK_End, VK_END},       {XK_Home, VK_HOME},
    {XK_KP_Home, VK_HOME},  {XK_Left, VK_LEFT},        {XK_KP_Left, VK_LEFT},  {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},   {XK_KP_Right, VK_RIGHT},   {XK_Down, VK_DOWN},
}};

// Letters and digits lie in unbroken runs, so the offset carries over: XK_c is 2 past XK_a and
// gives 'C'. Other symbols need an entry in NamedKeys.
std::optional<int> virtualKeyOf(KeySym symbol)
{
    if (symbol >= XK_a && symbol <= XK_z)
        return int('A' + (symbol - XK_a));
    if (symbol >= XK_A && symbol <= XK_Z)
        return int('A' + (symbol - XK_A));
    if (symbol >= XK_0 && symbol <= XK_9)
        return int('0' + (symbol - XK_0));
    for (auto [named, key] : NamedKeys) {
        if (symbol == named)
            return key;
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyStroke> keyStrokeOf(const XEvent& event)
{
    if (event.type != KeyPress)
        return std::nullopt;
    // XLookupKeysym takes a non-const pointer, hence the copy.
    XKeyEvent press = event.xkey;
    // The unshifted symbol: Shift+Tab is Tab with shift held, as Windows reports it.
    auto key = virtualKeyOf(XLookupKeysym(&press, 0));
    if (!key)
        return std::nullopt;
    return KeyStroke{*key, (press.state & ShiftMask) != 0, (press.state & ControlMask) != 0,
                     (press.state & Mod1Mask) != 0};
}

}  // namespace movira::platform
