#pragma once

#include <X11/Xlib.h>

#include <string>

// The X server connections of the process. The window thread (the first thread that asks for
// display()) owns one connection; any other thread that talks to the server directly gets a
// connection of its own through threadDisplay(), so no two threads share a connection's event
// stream. XInitThreads runs before the first connection is opened, which keeps SDL's own
// connection safe beside ours.
namespace movira::platform {

// Stands for nothing on Windows: must run before any other Xlib call in the process.
// Idempotent; display() and threadDisplay() call it themselves.
void initX11Threads();

// Stands for nothing on Windows, where the window system cannot go away under a process: once a
// connection to the X server breaks, the process ends at once with `exitCode`. Every thread stops
// where it stands (an orderly stop could not run: the break may be found on an engine thread the
// stop would wait for, and no window can be destroyed any more), no destructor or exit handler
// runs that could tear down what those threads still use, and files are left as they are.
void endProcessOnDisplayLoss(int exitCode);

// The window thread's connection, opened on first use; null when no X server can be reached.
// The thread that calls it first becomes the window thread.
Display* display();

// Whether an X server can be reached at all.
bool displayAvailable();

// Whether the calling thread is the window thread.
bool isWindowThread();

// The connection the calling thread uses: display() on the window thread, otherwise a
// connection of the thread's own, opened on first use and closed when the thread ends.
Display* threadDisplay();

// An atom by name, interned once per process (atoms are server-wide). None without a display.
Atom atom(const std::string& name);

// The root window of the default screen, or None without a display.
Window rootWindow();

// Catches the X errors that the calling thread's requests cause while it lives, instead of the
// process-wide handler logging them. Used around requests on windows that may be gone.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* connection);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server to process every request sent so far; true if any of them failed.
    bool failed();

private:
    Display* connection_;
    X11ErrorTrap* outer_;
    unsigned char errorCode_ = 0;

    friend int handleX11Error(Display*, XErrorEvent*);
};

}  // namespace movira::platform
