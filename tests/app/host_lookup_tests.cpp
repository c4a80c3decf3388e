// The player finds the host that started it among several host windows.
#include <gtest/gtest.h>

#include "app/host_link.h"
#include "app/host_lookup.h"
#include "platform/window_identity.h"
#include "platform/x11_connection.h"
#include "tests/platform/x11_test_support.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace movira {
namespace {

using test::ForeignClient;

// A host window of another client; stating the process id as a host does with _NET_WM_PID.
Window createHost(ForeignClient& client, std::optional<pid_t> process)
{
    Window window = client.createWindow(std::string(HostWindowClass), std::string(HostWindowTitle));
    if (process) {
        long pid = *process;
        XChangeProperty(client.get(), window, XInternAtom(client.get(), "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        XSync(client.get(), False);
    }
    return window;
}

struct HostCase {
    const char* what;
    std::vector<std::optional<pid_t>> hosts;  // by stated process, in the order they are made
    int expected;                             // index of the window found, -1 for none
};

TEST(HostLookup, FindsTheWindowOfTheProcessThatStartedThePlayer)
{
    const pid_t parent = getppid();
    const pid_t other = getpid();  // a process that is not the parent
    const HostCase cases[]{
        {"the parent's window after another host's", {other, parent}, 1},
        {"the parent's window after a host that does not say", {std::nullopt, parent}, 1},
        {"no host is the parent: the first", {other, std::nullopt}, 0},
        {"hosts that do not say: the first", {std::nullopt, std::nullopt}, 0},
        {"one host of another process", {other}, 0},
        {"no host", {}, -1},
    };
    for (const HostCase& c : cases) {
        ForeignClient client;
        ASSERT_TRUE(client.get());
        std::vector<Window> windows;
        for (std::optional<pid_t> process : c.hosts)
            windows.push_back(createHost(client, process));
        EXPECT_EQ(findHostWindow(), c.expected < 0 ? platform::NoWindow : windows[size_t(c.expected)]) << c.what;
    }
}

TEST(HostLookup, AWindowStatesTheProcessThatMadeIt)
{
    ForeignClient client;
    Window stated = createHost(client, 4242);
    Window silent = client.createWindow("Other", "Other");
    EXPECT_EQ(platform::windowProcess(stated), pid_t(4242));
    EXPECT_EQ(platform::windowProcess(silent), std::nullopt);
    platform::setWindowProcess(silent);
    XSync(platform::display(), False);
    EXPECT_EQ(platform::windowProcess(silent), getpid());
}

}  // namespace
}  // namespace movira
