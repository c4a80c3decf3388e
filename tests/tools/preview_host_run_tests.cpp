// The preview host run against the fake player, each run on the host's own private X server.
#include "tests/tools/launch_request.h"
#include "tools/preview_host/named_places.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace movira::host {
namespace {

namespace fs = std::filesystem;

// Well above the 20 seconds that runHost gives the host, which leaves it 25 more to report its
// timeout and clean up.
constexpr auto HostWatchdog = std::chrono::seconds(45);

struct HostRun {
    // Stays -1 when a signal ended the host; a real exit status is never negative, so the two
    // cannot be confused.
    int exitCode = -1;
    std::string output;
};

std::string readAll(const fs::path& path)
{
    // A file that does not exist reads as an empty string, so a missing report shows up as a
    // failed search in the test.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the host to its end (killed if it outlives the watchdog) and collects its standard output.
// With terminateAfter, the host is sent SIGTERM that long after it printed that it launched the
// player.
HostRun runHost(std::vector<std::string> arguments, const std::map<std::string, std::string>& environment,
                std::optional<std::chrono::milliseconds> terminateAfter)
{
    // The host's own time limit comes before the watchdog, so a stuck run still explains itself.
    arguments.insert(arguments.begin(),
                     {MOVIRA_PREVIEW_HOST, "--xvfb", "--timeout", "20", "--player", MOVIRA_FAKE_PLAYER});
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so the variables reach the host but not the test process itself.
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        // The pointers refer to the strings in arguments, which must not change before execv; the
        // null entry ends the list.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit leaves without running the test process's exit
        // handlers or flushing its copied buffers.
        _exit(127);
    }
    // The parent must drop its own write end, or read would never report the end of the output.
    close(fds[1]);
    HostRun run;
    auto deadline = std::chrono::steady_clock::now() + HostWatchdog;
    std::optional<std::chrono::steady_clock::time_point> terminateAt;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        // The delay counts from the moment the launch message is seen, not from the start of the
        // host. Clearing both values once the signal is sent keeps this search, which would match
        // again, from arming a second one.
        if (terminateAfter && !terminateAt && run.output.find("] launched ") != std::string::npos)
            terminateAt = std::chrono::steady_clock::now() + *terminateAfter;
        if (terminateAt && std::chrono::steady_clock::now() >= *terminateAt) {
            kill(pid, SIGTERM);
            terminateAfter.reset();
            terminateAt.reset();
        }
        // Waiting at most 100 ms lets the loop check the deadline and the pending signal even
        // while the host prints nothing.
        pollfd descriptor{fds[0], POLLIN, 0};
        if (poll(&descriptor, 1, 100) <= 0)
            continue;
        ssize_t count = read(fds[0], buffer, sizeof buffer);
        // Zero means that every process holding the write end has closed it, which is the normal
        // way out of the loop.
        if (count <= 0)
            break;
        run.output.append(buffer, size_t(count));
    }
    close(fds[0]);
    if (std::chrono::steady_clock::now() >= deadline)
        kill(pid, SIGKILL);
    // Collects the host's status so that no zombie stays behind; a host killed by the watchdog was
    // ended by a signal and gets -1.
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Gives each test its own folder for the media, the report and pictures, and directs the fake
// player's report there. Tests call run first and then report or launchRequest, which read the
// file that run left behind.
class PreviewHostRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array.
        char pattern[] = "/tmp/preview-host-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path writeMedia(const std::string& name, const std::string& content)
    {
        fs::path path = folder_ / name;
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the host can open the file.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    HostRun run(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {},
                std::optional<std::chrono::milliseconds> terminateAfter = {})
    {
        // Set last, so it replaces any report path a test might pass and always matches the one
        // report reads.
        environment["MOVIRA_FAKE_PLAYER_REPORT"] = reportPath().string();
        return runHost(std::move(arguments), environment, terminateAfter);
    }

    fs::path reportPath() const { return folder_ / "report.txt"; }
    std::string report() const { return readAll(reportPath()); }
    // The launch line the fake player was given, as the player reads it.
    PreviewRequest launchRequest() const
    {
        // Everything after the marker, which is 6 characters long, is the launch line; it is not
        // cut at a newline because its texts can hold some. Without the marker the result is a
        // default request.
        std::string text = report();
        size_t line = text.find("line:\n");
        return line == std::string::npos ? PreviewRequest{} : test::readLaunchLine(text.substr(line + 6));
    }

    fs::path folder_;
};

TEST_F(PreviewHostRunTest, PrintsEachResultAndTheCopyIsGone)
{
    // The 14 bytes include an = sign, which must show as 3D in the data column and as a dot in the
    // text column.
    const std::string content = "RIFF=clip data";
    fs::path media = writeMedia("clip.mp4", content);
    for (const char* result : {"0", "2"}) {
        HostRun host = run({media.string()}, {{"MOVIRA_FAKE_PLAYER_RESULT", result}});
        EXPECT_EQ(host.exitCode, 0) << host.output;
        std::string expected = std::string("result: ") + result + (result[0] == '0' ? " closed" : " recover");
        EXPECT_NE(host.output.find(expected), std::string::npos) << host.output;
        EXPECT_NE(host.output.find("] enable: 0"), std::string::npos) << host.output;
        EXPECT_NE(host.output.find("] input enabled again"), std::string::npos) << host.output;
        EXPECT_NE(host.output.find("] start sent: wParam 0"), std::string::npos) << host.output;
        EXPECT_NE(host.output.find("] file: removed by the player"), std::string::npos) << host.output;
        EXPECT_NE(report().find("arguments: 1\nstart: 0\n"), std::string::npos) << report();
        EXPECT_NE(report().find("file: deleted"), std::string::npos) << report();

        PreviewRequest request = launchRequest();
        EXPECT_EQ(request.title_text_, u"clip.mp4");
        EXPECT_EQ(request.file_alloc_size_, std::int64_t(content.size()));
        EXPECT_EQ(request.offset_, u"00000000");
        EXPECT_EQ(request.data_, u"52 49 46 46 3D 63 6C 69 70 20 64 61 74 61");
        EXPECT_EQ(request.text_, u"RIFF.clip data");
        EXPECT_NE(test::utf8(request.file_info_).find("{b}大小：{/b}14 字节{n}"), std::string::npos);
        EXPECT_EQ(request.file_name_, u"clip.mp4");
        // The player deletes the file it is given, so it must get a copy in another folder; that
        // folder must be gone afterwards while the original stays.
        fs::path copy = test::utf8(request.file_path_name_);
        EXPECT_EQ(copy.parent_path().string(), test::utf8(request.file_path_));
        EXPECT_NE(copy.parent_path(), media.parent_path());
        EXPECT_FALSE(fs::exists(copy.parent_path())) << "the host's temporary folder is left behind";
        EXPECT_TRUE(fs::exists(media)) << "the original file must stay";
    }
}

TEST_F(PreviewHostRunTest, NoStartSendsNoStart)
{
    fs::path media = writeMedia("song.mp3", "ID3");
    HostRun host = run({"--no-start", media.string()});
    EXPECT_EQ(host.exitCode, 0) << host.output;
    // Checked on both sides: the host logs that it withheld the start, and the player reports that
    // none came.
    EXPECT_EQ(host.output.find("start sent"), std::string::npos) << host.output;
    EXPECT_NE(host.output.find("] start withheld"), std::string::npos) << host.output;
    EXPECT_NE(report().find("start: none"), std::string::npos) << report();
}

TEST_F(PreviewHostRunTest, AudioModeDeclaredSizeAndAnAwkwardName)
{
    // A path cannot carry the = of this name, so the copy is called preview.mkv and the title
    // shows the name with a full-width sign. The declared 2147483649 is 2^31 + 1, past a signed
    // 32-bit value, and must win over the real size of 1.
    fs::path media = writeMedia("big=file.mkv", "x");
    HostRun host = run({"--audio-mode", "--declared-size", "2147483649", media.string()});
    EXPECT_EQ(host.exitCode, 0) << host.output;
    EXPECT_NE(report().find("start: 1"), std::string::npos) << report();
    PreviewRequest request = launchRequest();
    EXPECT_EQ(request.file_alloc_size_, 2147483649LL);
    EXPECT_EQ(test::utf8(request.title_text_), "big＝file.mkv");
    EXPECT_EQ(fs::path(test::utf8(request.file_path_name_)).filename(), "preview.mkv");
    EXPECT_NE(report().find("file: deleted"), std::string::npos) << report();
}

TEST_F(PreviewHostRunTest, PlayerEndingWithoutResultOrHangingFails)
{
    fs::path media = writeMedia("clip.mp4", "data");
    // A player that ends without a result makes the host exit with 2; the player's own status,
    // here 5, appears only in the log.
    HostRun died = run({media.string()}, {{"MOVIRA_FAKE_PLAYER_RESULT", "none"}});
    EXPECT_EQ(died.exitCode, 2) << died.output;
    EXPECT_NE(died.output.find("player ended: exit status 5"), std::string::npos) << died.output;

    // A player that hangs until the time limit gives exit code 3 and no result line.
    HostRun hung = run({"--timeout", "3", media.string()}, {{"MOVIRA_FAKE_PLAYER_RESULT", "hang"}});
    EXPECT_EQ(hung.exitCode, 3) << hung.output;
    EXPECT_EQ(hung.output.find("result:"), std::string::npos) << hung.output;
}

TEST_F(PreviewHostRunTest, TerminatedHostEndsThePlayerAndRemovesTheCopy)
{
    fs::path media = writeMedia("clip.mp4", "data");
    // The hanging player gives no result, so the signal, half a second after the launch message,
    // is what should end this run; 15 is SIGTERM, and the host answers it with exit code 5.
    HostRun host = run({media.string()}, {{"MOVIRA_FAKE_PLAYER_RESULT", "hang"}}, std::chrono::milliseconds(500));
    EXPECT_EQ(host.exitCode, 5) << host.output;
    EXPECT_NE(host.output.find("] interrupted by signal 15"), std::string::npos) << host.output;
    size_t on = host.output.find(") on /");
    ASSERT_NE(on, std::string::npos) << host.output;
    // Skipping 5 characters of the match lands on the slash, and the path runs to the end of that
    // log line.
    fs::path copy = host.output.substr(on + 5, host.output.find('\n', on) - on - 5);
    EXPECT_FALSE(fs::exists(copy.parent_path())) << copy;
}

TEST_F(PreviewHostRunTest, WithoutAFileTakesTheGeneratedSample)
{
    HostRun host = run({"--make-test-media", MOVIRA_FAKE_MEDIA_GENERATOR});
    EXPECT_EQ(host.exitCode, 0) << host.output;
    // No media file is named, so the title and the size must come from the sample that the
    // generator made.
    PreviewRequest request = launchRequest();
    EXPECT_EQ(request.title_text_, u"h264_aac.mp4");
    EXPECT_EQ(request.file_alloc_size_, 11);
    EXPECT_NE(host.output.find("] generating a sample"), std::string::npos) << host.output;

    // A generator that cannot be run must stop the host before it launches a player.
    HostRun broken = run({"--make-test-media", "/nonexistent/make_test_media"});
    EXPECT_EQ(broken.exitCode, 1) << broken.output;
    EXPECT_EQ(broken.output.find("launched"), std::string::npos) << broken.output;
}

TEST_F(PreviewHostRunTest, ClicksNamedPlacesAndTakesScreenshots)
{
    fs::path media = writeMedia("clip.mp4", "data");
    fs::path picture = folder_ / "screen.png";
    // The times put the picture first, then the seek click, then the click on close that
    // --close-after adds.
    HostRun host = run({"--screenshot", picture.string() + "@0.2", "--click", "seek@0.5@0.4", "--close-after", "0.6",
                        media.string()},
                       {{"MOVIRA_FAKE_PLAYER_CLICKS", "2"}});
    EXPECT_EQ(host.exitCode, 0) << host.output;
    platform::Point seek = placePosition(*parsePlace("seek@0.5"));
    platform::Point close = placePosition(*parsePlace("close"));
    // The player must report both clicks in this order and at exactly the points placePosition
    // gives.
    std::ostringstream expected;
    expected << "click: " << seek.x << "," << seek.y << "\nclick: " << close.x << "," << close.y << "\n";
    EXPECT_NE(report().find(expected.str()), std::string::npos) << report();

    // A failed load gives an error surface rather than null, so the status tells the failure and
    // the destroy call is valid either way.
    cairo_surface_t* image = cairo_image_surface_create_from_png(picture.c_str());
    EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image), 1280);
    EXPECT_EQ(cairo_image_surface_get_height(image), 1024);
    cairo_surface_destroy(image);
}

}  // namespace
}  // namespace movira::host
