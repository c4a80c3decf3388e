/*
 * Tells the window manager about a window through properties: its owner, its wish for focus, its
 * type and its decorations. The setters only write the property and flush; what follows from it is
 * up to the manager. Reading the owner back is trapped, since the window asked about may have
 * gone.
 */
#include "platform/window_relations.h"

#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace movira::platform {

void setOwner(WindowHandle window, WindowHandle owner)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // No owner is stored as no property, which ownerOf then reports as NoWindow.
    if (owner == NoWindow)
        XDeleteProperty(connection, window, XA_WM_TRANSIENT_FOR);
    else
        XSetTransientForHint(connection, window, owner);
    XFlush(connection);
}

WindowHandle ownerOf(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return NoWindow;
    X11ErrorTrap trap(connection);
    Window owner = None;
    if (!XGetTransientForHint(connection, window, &owner) || trap.failed())
        return NoWindow;
    return owner;
}

void refuseFocus(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    XWMHints* hints = XAllocWMHints();
    if (!hints)
        return;
    // The flags say which fields count, so the zeroed rest is ignored. The call below replaces the
    // whole WM_HINTS property, so any other hints have to be set together with this one.
    hints->flags = InputHint;
    hints->input = False;
    XSetWMHints(connection, window, hints);
    XFree(hints);
    XFlush(connection);
}

void setWindowType(WindowHandle window, WindowType type)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // Normal is the fallback of the chain, taken for any value that is neither Dialog nor Utility.
    const char* name = type == WindowType::Dialog    ? "_NET_WM_WINDOW_TYPE_DIALOG"
                       : type == WindowType::Utility ? "_NET_WM_WINDOW_TYPE_UTILITY"
                                                     : "_NET_WM_WINDOW_TYPE_NORMAL";
    Atom value = atom(name);
    // Format 32 data is passed to Xlib as C longs; an Atom is an unsigned long, so its address can
    // be given directly.
    XChangeProperty(connection, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    XFlush(connection);
}

void removeDecorations(WindowHandle window)
{
    Display* connection = threadDisplay();
    if (!connection || window == NoWindow)
        return;
    // flags, functions, decorations, input mode, status; flag 2 says "decorations are given".
    long hints[5] = {2, 0, 0, 0, 0};
    // The same atom serves as the property's name and as its type.
    Atom motifHints = atom("_MOTIF_WM_HINTS");
    XChangeProperty(connection, window, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(connection);
}

}  // namespace movira::platform
