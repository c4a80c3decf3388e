#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "platform/file_services.h"
#include "platform/instance_lock.h"
#include "platform/process_launch.h"
#include "platform/process_snapshot.h"
#include "platform/text_encoding.h"
#include "tests/platform/process_peer.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace movira::platform;
using movira::test::Peer;
namespace fs = std::filesystem;

namespace {

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "movira-platform-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
        // A private runtime folder of the test's own, so that locks of other runs do not meet.
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

using InstanceLockTest = ScratchFolder;

TEST_F(InstanceLockTest, SecondHolderRefusedUntilFirstIsKilled)
{
    const std::string name = "{921A10A9-81FD-472C-A972-AE330F09B148}\\Movira_";
    Peer first({MOVIRA_LOCK_HOLDER, name});
    ASSERT_EQ(first.readLine(), "held");

    EXPECT_EQ(InstanceLock(name).state(), InstanceLock::State::HeldElsewhere);
    Peer second({MOVIRA_LOCK_HOLDER, name});
    EXPECT_EQ(second.readLine(), "refused");

    first.killHard();  // SIGKILL: no chance to release anything itself
    InstanceLock again(name);
    EXPECT_EQ(again.state(), InstanceLock::State::Acquired);
    EXPECT_EQ(InstanceLock(name).state(), InstanceLock::State::HeldElsewhere);  // also within one process
    EXPECT_EQ(InstanceLock(name + "2").state(), InstanceLock::State::Acquired);
}

TEST_F(InstanceLockTest, NameStaysInsideThePrivateFolder)
{
    std::string path = InstanceLock::lockFilePath("../../etc/x/{id}\\Movira_");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), folder);
    EXPECT_EQ(fs::path(path).filename().string().find('/'), std::string::npos);

    // A runtime folder others can enter is not used.
    fs::permissions(folder, fs::perms::all);
    EXPECT_NE(fs::path(InstanceLock::lockFilePath("x")).parent_path(), folder);
    fs::permissions(folder, fs::perms::owner_all);
}

TEST(CommandLine, QuotedPathOneBlankThenTheParameterString)
{
    const std::string parameters =
        "[.#.]file_path_name_=/tmp/Restore/假期 holiday.mp4[.#.]file_alloc_size_=300[.#.]title_text_=假期 [0.7KB]";
    Peer peer({MOVIRA_COMMAND_LINE_PEER, parameters});
    std::string line = peer.readAll();
    std::string exe = fs::canonical(MOVIRA_COMMAND_LINE_PEER).string();
    EXPECT_EQ(line, "\"" + exe + "\" " + parameters);
    EXPECT_EQ(composeCommandLine("/a b/Movira.exe", {"x", "y z"}), u"\"/a b/Movira.exe\" x y z");
    EXPECT_EQ(composeCommandLine("/p", {}), u"\"/p\"");
}

struct EncodingCase {
    const char* what;
    std::u16string utf16;
    std::string utf8;
};

void PrintTo(const EncodingCase& encodingCase, std::ostream* out)
{
    *out << encodingCase.what;
}

class TextEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(TextEncoding, RoundTrips)
{
    EXPECT_EQ(utf16ToUtf8(GetParam().utf16), GetParam().utf8);
    EXPECT_EQ(utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextEncoding,
                         ::testing::Values(EncodingCase{"empty", u"", ""}, EncodingCase{"ascii", u"a/b c", "a/b c"},
                                           EncodingCase{"two_bytes", u"ü", "\xC3\xBC"},
                                           EncodingCase{"cjk", u"数据", "\xE6\x95\xB0\xE6\x8D\xAE"},
                                           EncodingCase{"surrogate_pair", u"\U0001F3AC", "\xF0\x9F\x8E\xAC"}),
                         [](const auto& testCase) { return std::string(testCase.param.what); });

TEST(TextEncodingFaults, BrokenInputBecomesReplacementCharacters)
{
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");      // overlong "/"
    EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    EXPECT_EQ(utf8ToUtf16("\xE6\x95"), u"\uFFFD\uFFFD");      // cut short
}

bool procEntryGone(pid_t pid)
{
    for (int i = 0; i < 500; ++i) {
        if (!fs::exists("/proc/" + std::to_string(pid)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ProcessLaunch, IdleProcessGetsLowestPriorityAndIsReaped)
{
    auto pid = startProcess({"sleep", "30"}, ProcessPriority::Idle);
    ASSERT_TRUE(pid);
    errno = 0;
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(*pid)), 19);
    EXPECT_TRUE(terminateProcess(*pid));
    EXPECT_TRUE(procEntryGone(*pid));  // a zombie would keep its entry
}

TEST(ProcessLaunch, ArgumentsArriveLiterallyWithoutShell)
{
    std::string pattern = (fs::temp_directory_path() / "movira-launch-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    fs::path target = fs::path(pattern) / "$(echo x) *";
    auto pid = startProcess({"touch", "--", target.string()});
    ASSERT_TRUE(pid);
    EXPECT_TRUE(procEntryGone(*pid));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(std::distance(fs::directory_iterator(pattern), fs::directory_iterator{}), 1);
    fs::remove_all(pattern);
}

TEST(ProcessLaunch, UnknownProgramIsNotStarted)
{
    EXPECT_FALSE(startProcess({"movira-no-such-program"}));
    EXPECT_FALSE(startProcess({}));
}

TEST(ProcessSnapshot, ListsThisProcessByImageName)
{
    auto processes = processSnapshot();
    ASSERT_TRUE(processes);
    EXPECT_TRUE(std::is_sorted(processes->begin(), processes->end(),
                               [](const auto& a, const auto& b) { return a.pid < b.pid; }));
    auto self = std::find_if(processes->begin(), processes->end(), [](const auto& p) { return p.pid == getpid(); });
    ASSERT_NE(self, processes->end());
    EXPECT_EQ(self->imageName, fs::read_symlink("/proc/self/exe").filename().string());
}

TEST(ProcessSnapshot, EndedProcessIsNoLongerListed)
{
    Peer peer({"/bin/sleep", "30"});
    ASSERT_GT(peer.pid(), 0);
    EXPECT_TRUE(terminateProcess(peer.pid()));  // our child: a zombie until collected
    auto processes = processSnapshot();
    ASSERT_TRUE(processes);
    EXPECT_EQ(std::count_if(processes->begin(), processes->end(), [&](const auto& p) { return p.pid == peer.pid(); }),
              0);
    EXPECT_FALSE(terminateProcess(0));
}

TEST(ProcessSnapshot, TerminatingItselfExitsWithZero)
{
    EXPECT_EXIT(terminateProcess(getpid()), ::testing::ExitedWithCode(0), "");
}

using FileServices = ScratchFolder;

TEST_F(FileServices, ClearingAttributesAddsOwnerWriteAndLeavesLinkTargetsAlone)
{
    fs::path file = folder / "ro";
    std::ofstream(file) << "x";
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_TRUE(clearFileAttributes(file.string()));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    fs::path target = folder / "target";
    std::ofstream(target) << "x";
    fs::permissions(target, fs::perms::owner_read);
    fs::create_symlink(target, folder / "link");
    EXPECT_FALSE(clearFileAttributes((folder / "link").string()));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read);

    EXPECT_TRUE(deleteFile(file.string()));
    EXPECT_FALSE(deleteFile(file.string()));
    EXPECT_FALSE(pathExists(file.string()));
    EXPECT_TRUE(pathExists(folder.string()));
    EXPECT_FALSE(fileExists(folder.string()));
}

}  // namespace
