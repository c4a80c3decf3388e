/*
 * Opens and hands out the X connections of the process and decides what becomes of X errors.
 * Errors reach one process-wide handler, which gives them to the calling thread's innermost trap
 * if that watches the same connection, and otherwise logs or drops them. The traps of a thread
 * form a stack through their outer pointers, so they must end in the reverse order of their
 * creation, as local variables do.
 */
#include "platform/x11_connection.h"

#include <X11/Xproto.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace movira::platform {

namespace {

struct DisplayCloser {
    void operator()(Display* connection) const { XCloseDisplay(connection); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

thread_local X11ErrorTrap* activeTrap = nullptr;

// The owner is written inside the once-only opening and read after passing through it, so it needs
// no lock.
struct WindowThreadConnection {
    std::once_flag opened;
    DisplayPtr connection;
    std::thread::id owner;
};

std::atomic<int> displayLossExitCode{1};

int endProcessForLostDisplay(Display*)
{
    static constexpr char Text[] = "The connection to the X server was lost.\n";
    // write bypasses stdio, whose lock another thread might hold; the size leaves out the
    // terminating zero.
    ssize_t ignored = write(STDERR_FILENO, Text, sizeof Text - 1);
    (void)ignored;
    _exit(displayLossExitCode.load());
}

WindowThreadConnection& windowThreadConnection()
{
    static WindowThreadConnection instance;
    return instance;
}

}  // namespace

// A vanished window is a normal event for a previewer talking to a foreign host, and Xlib's
// default handler would end the process: errors are trapped, or logged and ignored.
int handleX11Error(Display* connection, XErrorEvent* error)
{
    if (activeTrap && activeTrap->connection_ == connection) {
        // Only the first error is kept, since later ones are often its consequences.
        if (activeTrap->errorCode_ == 0)
            activeTrap->errorCode_ = error->error_code;
        return 0;
    }
    if (error->error_code == BadWindow)
        return 0;
    char text[256] = {};
    XGetErrorText(connection, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d.%d)\n", text, error->request_code, error->minor_code);
    return 0;
}

void endProcessOnDisplayLoss(int exitCode)
{
    // Stored before the handler is installed, so that a connection lost right afterwards already
    // ends with this code.
    displayLossExitCode = exitCode;
    XSetIOErrorHandler(endProcessForLostDisplay);
}

void initX11Threads()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(handleX11Error);
    });
}

Display* display()
{
    auto& shared = windowThreadConnection();
    // This runs once even when opening fails: display() then stays null for the rest of the
    // process, and the caller is the window thread all the same.
    std::call_once(shared.opened, [&shared] {
        initX11Threads();
        shared.connection.reset(XOpenDisplay(nullptr));
        shared.owner = std::this_thread::get_id();
    });
    return shared.connection.get();
}

bool displayAvailable()
{
    return display() != nullptr;
}

bool isWindowThread()
{
    // Makes sure that an owner is recorded before the comparison. If no thread has asked for the
    // display yet, this call makes the caller the window thread.
    display();
    return windowThreadConnection().owner == std::this_thread::get_id();
}

Display* threadDisplay()
{
    if (isWindowThread())
        return display();
    // isWindowThread has already gone through display(), so Xlib's thread support is set up by
    // now. A failed opening is not repeated for this thread.
    thread_local DisplayPtr own{XOpenDisplay(nullptr)};
    return own.get();
}

Atom atom(const std::string& name)
{
    static std::mutex lock;
    static std::unordered_map<std::string, Atom> cache;
    // Held during the request to the server too, so two threads never intern the same name at
    // once. Without a display nothing is cached, and a later call tries again.
    std::lock_guard guard(lock);
    if (auto found = cache.find(name); found != cache.end())
        return found->second;
    Display* connection = threadDisplay();
    if (!connection)
        return None;
    Atom value = XInternAtom(connection, name.c_str(), False);
    cache.emplace(name, value);
    return value;
}

Window rootWindow()
{
    Display* connection = threadDisplay();
    return connection ? DefaultRootWindow(connection) : None;
}

X11ErrorTrap::X11ErrorTrap(Display* connection) : connection_(connection), outer_(activeTrap)
{
    if (connection_)
        XSync(connection_, False);  // errors of earlier requests are not ours
    activeTrap = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
    // Synchronises while this trap is still the active one, so late errors of requests made during
    // its life do not reach the outer trap or the log.
    if (connection_)
        XSync(connection_, False);
    activeTrap = outer_;
}

bool X11ErrorTrap::failed()
{
    if (connection_)
        XSync(connection_, False);
    // The code is never reset: after one failure the answer stays true for the trap's life,
    // without telling which request failed.
    return errorCode_ != 0;
}

}  // namespace movira::platform
