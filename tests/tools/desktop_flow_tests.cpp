// The preview host as the desktop entry starts it ("Open with"), on a display of the test's own
// with Openbox as the window manager: a second preview replaces the first, each player finds the
// host that started it, the host's window stays out of the task list, and recover copies the file
// beside itself.
#include <gtest/gtest.h>

#include "app/host_link.h"
#include "app/single_instance_guard.h"
#include "platform/window_lookup.h"
#include "platform/window_placement.h"
#include "platform/window_property.h"
#include "platform/x11_connection.h"
#include "tests/support/xvfb_environment.h"
#include "tools/preview_host/named_places.h"
#include "tools/preview_host/pointer_click.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace movira::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// These flows are what a window manager makes of them: Openbox unless the run names another.
[[maybe_unused]] const auto* const displayEnvironment = [] {
    setenv(test::TestWindowManager::Variable, "openbox", 0);
    return ::testing::AddGlobalTestEnvironment(new test::XvfbEnvironment);
}();

// Whether `done` holds within the time, looked at every 20 ms.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One preview host on the test's display, its standard output in a file and its standard error
// (which the player shares) in another.
class HostProcess {
public:
    HostProcess(std::vector<std::string> arguments, const std::map<std::string, std::string>& environment,
                fs::path output)
        : output_(std::move(output))
    {
        arguments.insert(arguments.begin(), MOVIRA_PREVIEW_HOST);
        pid_ = fork();
        if (pid_ == 0) {
            for (const auto& [name, value] : environment)
                setenv(name.c_str(), value.c_str(), 1);
            int fd = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDOUT_FILENO);
            int errors = open(errorsPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(errors, STDERR_FILENO);
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~HostProcess()
    {
        if (!exitCode_ && pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::string output() const { return readAll(output_); }
    std::string errors() const { return readAll(errorsPath()); }
    bool said(const std::string& text) const { return output().find(text) != std::string::npos; }

    // The exit code once the host has ended within the time, else nothing.
    std::optional<int> waitExit(std::chrono::seconds timeout = 30s)
    {
        waitUntil(
            [&] {
                int status = 0;
                if (!exitCode_ && waitpid(pid_, &status, WNOHANG) == pid_)
                    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return exitCode_.has_value();
            },
            timeout);
        return exitCode_;
    }

private:
    fs::path errorsPath() const { return fs::path(output_).replace_extension(".errors"); }

    fs::path output_;
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

bool holdsState(Window window, const char* state)
{
    Display* connection = platform::display();
    platform::X11ErrorTrap trap(connection);
    auto states = platform::readLongProperty(connection, window, platform::atom("_NET_WM_STATE"), XA_ATOM);
    return states && std::find(states->begin(), states->end(), long(platform::atom(state))) != states->end();
}

class DesktopFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/desktop-flow-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder_ = pattern;
        fs::create_directory(folder_ / "runtime");
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path writeFile(const std::string& name, const std::string& content)
    {
        std::ofstream(folder_ / name, std::ios::binary) << content;
        return folder_ / name;
    }

    // An "Open with" of the file, played by the fake player that reports to report.
    std::unique_ptr<HostProcess> openWithFakePlayer(const std::string& name, const fs::path& file,
                                                    const std::string& result, std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments{"--desktop", "--timeout", "30", "--player", MOVIRA_FAKE_PLAYER};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(file.string());
        return std::make_unique<HostProcess>(arguments,
                                             std::map<std::string, std::string>{{"MOVIRA_FAKE_PLAYER_REPORT",
                                                                                 report(name).string()},
                                                                                {"MOVIRA_FAKE_PLAYER_RESULT", result}},
                                             folder_ / (name + ".out"));
    }

    // An "Open with" played by the real player, without sound.
    std::unique_ptr<HostProcess> openWithPlayer(const std::string& name, const fs::path& file,
                                                std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments{"--desktop", "--timeout", "30"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(file.string());
        return std::make_unique<HostProcess>(arguments,
                                             std::map<std::string, std::string>{{"SDL_AUDIODRIVER", "dummy"},
                                                                                {"XDG_RUNTIME_DIR",
                                                                                 (folder_ / "runtime").string()}},
                                             folder_ / (name + ".out"));
    }

    fs::path report(const std::string& name) const { return folder_ / (name + ".report"); }

    fs::path folder_;
};

TEST_F(DesktopFlow, ASecondOpenWithReplacesTheFirstPreviewAndEachPlayerFindsItsOwnHost)
{
    fs::path first = writeFile("first.mp4", "first file");
    fs::path second = writeFile("second.mkv", "second file");
    auto earlier = openWithFakePlayer("earlier", first, "hang");
    ASSERT_TRUE(waitUntil([&] { return earlier->said("] start sent"); }, 20s)) << earlier->output();

    // The desktop entry's host keeps its window out of the task list and the pager, minimised.
    std::vector<platform::WindowHandle> hosts = platform::findTopLevelWindows(HostWindowClass, HostWindowTitle);
    ASSERT_EQ(hosts.size(), 1u);
    for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_HIDDEN"})
        EXPECT_TRUE(holdsState(hosts[0], state)) << state;

    auto later = openWithFakePlayer("later", second, "0");
    EXPECT_EQ(earlier->waitExit(), 6) << earlier->output();
    EXPECT_TRUE(earlier->said("] a newer preview takes this one's place: the player is asked to close"))
        << earlier->output();
    EXPECT_NE(readAll(report("earlier")).find("closed by request"), std::string::npos) << readAll(report("earlier"));
    EXPECT_EQ(later->waitExit(), 0) << later->output();
    EXPECT_TRUE(later->said("] the earlier preview has closed")) << later->output();
    EXPECT_TRUE(later->said("] result: 0 closed")) << later->output();

    // Each player found the window of the host that started it.
    for (auto [name, host] : {std::pair{"earlier", earlier.get()}, std::pair{"later", later.get()}}) {
        std::string text = readAll(report(name));
        EXPECT_NE(text.find("host process: " + std::to_string(host->pid()) + "\n"), std::string::npos) << name << ":\n"
                                                                                                       << text;
    }
    EXPECT_NE(readAll(report("later")).find("title_text_=second.mkv"), std::string::npos);
    EXPECT_TRUE(fs::exists(first) && fs::exists(second)) << "a preview deleted the user's file";
}

TEST_F(DesktopFlow, RecoverCopiesTheFileBesideItselfUnderAFreeName)
{
    const std::string content = "the clip's bytes";
    fs::path clip = writeFile("my clip.mp4", content);
    fs::path taken = writeFile("my clip (recovered 2).mp4", "somebody else's");
    for (const char* expected : {"my clip (recovered).mp4", "my clip (recovered 3).mp4"}) {
        auto host = openWithFakePlayer("recover", clip, "2");
        EXPECT_EQ(host->waitExit(), 0) << host->output();
        EXPECT_TRUE(host->said("] recovered: " + (folder_ / expected).string() + "\n")) << host->output();
        EXPECT_EQ(readAll(folder_ / expected), content);
    }
    EXPECT_EQ(readAll(taken), "somebody else's");
    EXPECT_EQ(readAll(clip), content);

    // Closing recovers nothing; nor does a host that was not started from the desktop.
    auto closed = openWithFakePlayer("closed", clip, "0");
    EXPECT_EQ(closed->waitExit(), 0) << closed->output();
    HostProcess scripted({"--player", MOVIRA_FAKE_PLAYER, "--timeout", "30", clip.string()},
                         {{"MOVIRA_FAKE_PLAYER_RESULT", "2"}}, folder_ / "scripted.out");
    EXPECT_EQ(scripted.waitExit(), 0) << scripted.output();
    EXPECT_TRUE(scripted.said("] result: 2 recover")) << scripted.output();
    EXPECT_FALSE(fs::exists(folder_ / "my clip (recovered 4).mp4"));
    EXPECT_FALSE(closed->said("recovered") || scripted.said("recovered"));
}

// The real player: the first preview closes as through its window's close command (the player
// deletes its temporary copy and ends), then the second file opens and plays.
TEST_F(DesktopFlow, TheRealPlayerShowsTheSecondFileOfTwoOpenWiths)
{
    fs::path first = folder_ / "long clip.mp4";
    fs::path second = folder_ / "short clip.mp4";
    fs::copy_file(MOVIRA_TEST_MEDIA_DIR "/long_clip.mp4", first);
    fs::copy_file(MOVIRA_TEST_MEDIA_DIR "/h264_aac.mp4", second);
    auto earlier = openWithPlayer("earlier", first);
    ASSERT_TRUE(waitUntil([&] { return earlier->said("] verdict: "); }, 20s)) << earlier->output();

    auto later = openWithPlayer("later", second);
    EXPECT_EQ(earlier->waitExit(), 6) << earlier->output();
    EXPECT_TRUE(earlier->said("] player ended: exit status 0\n")) << earlier->output();
    EXPECT_TRUE(earlier->said("] file: removed by the player")) << earlier->output();

    // Once the later preview has told its verdict, its user presses its close button.
    ASSERT_TRUE(waitUntil([&] { return later->said("] verdict: "); }, 30s)) << later->output();
    platform::WindowHandle preview = platform::findTopLevelWindowByRole(PreviewWindowClass, PreviewWindowRole);
    std::optional<platform::Rect> frame = platform::windowRect(preview);
    ASSERT_TRUE(frame);
    platform::Point close = placePosition(*parsePlace("close"));
    std::string error;
    ASSERT_TRUE(clickAt({frame->left + close.x, frame->top + close.y}, error)) << error;
    EXPECT_EQ(later->waitExit(), 0) << later->output();
    EXPECT_TRUE(later->said("] start sent")) << later->output();
    EXPECT_TRUE(later->said("] verdict: 0 complete")) << later->output();
    EXPECT_TRUE(later->said("] result: 0 closed")) << later->output();
    EXPECT_TRUE(fs::exists(first) && fs::exists(second));
    // A normal preview keeps the terminal quiet: nothing but the host's own log.
    EXPECT_EQ(earlier->errors(), "");
    EXPECT_EQ(later->errors(), "");
}

}  // namespace
}  // namespace movira::host
