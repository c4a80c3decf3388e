#include "tools/x_server/private_x_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace {

// A start made in a child process with its own /tmp and its own abstract sockets (user, mount and
// network namespaces): the display numbers spoiled there are spoiled for no other X server.
struct IsolatedStart {
    bool isolated = false;  // false where the machine allows no such namespaces; why in `report`
    bool running = false;
    std::string report;  // ":N" when running, else the error
};

bool writeFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY);
    const bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        close(fd);
    return written;
}

// In the new namespaces: this user as itself, a fresh /tmp with the socket folder X servers need,
// and an empty read-only /var/lib/xkb, so that Xvfb puts its keymap file /tmp/server-N.xkm in this
// /tmp even when run as root.
std::string isolate()
{
    const std::string user = std::to_string(getuid()), group = std::to_string(getgid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
        return std::string("no private namespaces here: ") + std::strerror(errno);
    if (!writeFile("/proc/self/uid_map", user + " " + user + " 1\n") || !writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/gid_map", group + " " + group + " 1\n"))
        return "cannot map this user into its namespace";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/tmp", "tmpfs", 0, nullptr) != 0 || mkdir("/tmp/.X11-unix", 0777) != 0 ||
        chmod("/tmp/.X11-unix", 01777) != 0)
        return std::string("cannot make a private /tmp: ") + std::strerror(errno);
    struct stat folder;
    if (stat("/var/lib/xkb", &folder) == 0 && mount("tmpfs", "/var/lib/xkb", "tmpfs", MS_RDONLY, nullptr) != 0)
        return std::string("cannot hide /var/lib/xkb: ") + std::strerror(errno);
    return {};
}

// `spoil` changes the private /tmp before the server starts; it returns false when it cannot.
IsolatedStart startIsolated(const std::function<bool()>& spoil)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {false, false, "no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string report = isolate();
        int code = 2;
        if (report.empty() && !spoil()) {
            report = std::string("cannot spoil the private /tmp: ") + std::strerror(errno);
            code = 3;
        } else if (report.empty()) {
            movira::PrivateXServer server;
            code = server.running() ? 0 : 1;
            report = server.running() ? server.displayName() : server.error();
        }
        [[maybe_unused]] ssize_t written = write(fds[1], report.data(), report.size());
        _exit(code);
    }
    close(fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, size_t(got));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return {true, false, "the child was ended by signal " + std::to_string(WTERMSIG(status))};
    return {WEXITSTATUS(status) != 2, WEXITSTATUS(status) == 0, report};
}

TEST(PrivateXServer, ComesUpWhenTheFirstFreeDisplayIsSpoiled)
{
    // In a fresh namespace -displayfd takes :0. A keymap file of :0 that this user cannot replace
    // (another user's, left by a server killed while starting; here a folder) makes that server end.
    const IsolatedStart start = startIsolated([] { return mkdir("/tmp/server-0.xkm", 0755) == 0; });
    if (!start.isolated)
        GTEST_SKIP() << start.report;
    ASSERT_TRUE(start.running) << start.report;
    EXPECT_NE(start.report, ":0");
}

TEST(PrivateXServer, AFailedStartSaysWhatXvfbSaid)
{
    // A read-only /tmp (its socket folder still writable) spoils the keymap file of every number.
    const IsolatedStart start = startIsolated([] {
        return mount("tmpfs", "/tmp/.X11-unix", "tmpfs", 0, "mode=1777") == 0 &&
               mount(nullptr, "/tmp", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    });
    if (!start.isolated)
        GTEST_SKIP() << start.report;
    ASSERT_FALSE(start.running) << start.report;
    EXPECT_NE(start.report.find("Failed to activate virtual core keyboard"), std::string::npos) << start.report;
}

}  // namespace
