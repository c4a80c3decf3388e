/*
 * Tests the process and file services against the real system: instance locks, the command line,
 * text encoding, process listing and termination, and file deletion. Where a second process is
 * needed, a Peer supplies it, and its first line of output or its collected end serves as the
 * signal to go on. The tests that touch files work in a ScratchFolder, which also becomes the
 * runtime folder for locks. The encoding tests rest on one rule, that bytes which are not valid
 * UTF-8 survive the way to UTF-16 and back.
 */
#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "platform/file_services.h"
#include "platform/instance_lock.h"
#include "platform/process_handle.h"
#include "platform/process_snapshot.h"
#include "platform/text_encoding.h"
#include "tests/platform/process_peer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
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

// Gives a test a new folder and removes it with its contents afterwards. XDG_RUNTIME_DIR stays set
// to the removed path, and the next SetUp overwrites it.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "movira-platform-XXXXXX").string();
        // mkdtemp fills in the X's in place, so the name is read back from the pattern afterwards.
        // It creates the folder for its owner alone, which the lock tests need.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
        // A private runtime folder of the test's own, so that locks of other runs do not meet.
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        // With an error code remove_all reports a failure without throwing out of the teardown.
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
    // Waiting for "held" makes sure the other process has the lock before this one tries.
    ASSERT_EQ(first.readLine(), "held");

    EXPECT_EQ(InstanceLock(name).state(), InstanceLock::State::HeldElsewhere);
    Peer second({MOVIRA_LOCK_HOLDER, name});
    EXPECT_EQ(second.readLine(), "refused");

    first.killHard();  // SIGKILL: no chance to release anything itself
    // killHard has also collected the child, so the first holder is really gone before this
    // attempt.
    InstanceLock again(name);
    EXPECT_EQ(again.state(), InstanceLock::State::Acquired);
    EXPECT_EQ(InstanceLock(name).state(), InstanceLock::State::HeldElsewhere);  // also within one process
    // Another name is another lock, even when it only extends one that is held.
    EXPECT_EQ(InstanceLock(name + "2").state(), InstanceLock::State::Acquired);
}

TEST_F(InstanceLockTest, NameStaysInsideThePrivateFolder)
{
    // The name holds parent steps, slashes and a backslash, and still has to end up as one file
    // name directly in the folder.
    std::string path = InstanceLock::lockFilePath("../../etc/x/{id}\\Movira_");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), folder);
    EXPECT_EQ(fs::path(path).filename().string().find('/'), std::string::npos);

    // A runtime folder others can enter is not used.
    fs::permissions(folder, fs::perms::all);
    // Only the open folder is ruled out here. Which path is used instead is left open.
    EXPECT_NE(fs::path(InstanceLock::lockFilePath("x")).parent_path(), folder);
    fs::permissions(folder, fs::perms::owner_all);
}

TEST(CommandLine, QuotedPathOneBlankThenTheParameterString)
{
    const std::string parameters =
        "[.#.]file_path_name_=/tmp/Restore/假期 holiday.mp4[.#.]file_alloc_size_=300[.#.]title_text_=假期 [0.7KB]";
    // The parameters travel as one argument, blanks included, and must come back without quotes
    // around them.
    Peer peer({MOVIRA_COMMAND_LINE_PEER, parameters});
    std::string line = peer.readAll();
    std::string exe = fs::canonical(MOVIRA_COMMAND_LINE_PEER).string();
    EXPECT_EQ(line, "\"" + exe + "\" " + parameters);
    // Only the program path is quoted. The arguments are joined by single blanks, so "x" and "y z"
    // give x y z and the border between them can no longer be seen. Without arguments no blank
    // follows the closing quote.
    EXPECT_EQ(composeCommandLine("/a b/Movira.exe", {"x", "y z"}), u"\"/a b/Movira.exe\" x y z");
    EXPECT_EQ(composeCommandLine("/p", {}), u"\"/p\"");
}

struct EncodingCase {
    const char* what;
    std::u16string utf16;
    std::string utf8;
};

// GoogleTest finds this by the type's namespace and prints the case's name in place of its raw
// contents.
void PrintTo(const EncodingCase& encodingCase, std::ostream* out)
{
    *out << encodingCase.what;
}

class TextEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Both directions are checked on the same pair, so a case fits here only if it can be reversed
// exactly.
TEST_P(TextEncoding, RoundTrips)
{
    EXPECT_EQ(utf16ToUtf8(GetParam().utf16), GetParam().utf8);
    EXPECT_EQ(utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// A byte outside valid UTF-8 becomes the unit 0xDC00 plus the byte: 0xE9 turns into U+DCE9.
// Overlong forms, encoded surrogates and sequences cut short are escaped byte by byte, so ED A0 80
// gives three units. The field what also serves as the test's name, so it must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TextEncoding,
                         ::testing::Values(EncodingCase{"empty", u"", ""}, EncodingCase{"ascii", u"a/b c", "a/b c"},
                                           EncodingCase{"two_bytes", u"ü", "\xC3\xBC"},
                                           EncodingCase{"cjk", u"数据", "\xE6\x95\xB0\xE6\x8D\xAE"},
                                           EncodingCase{"surrogate_pair", u"\U0001F3AC", "\xF0\x9F\x8E\xAC"},
                                           // Bytes that start no valid sequence travel as U+DC80..U+DCFF.
                                           EncodingCase{"latin1", u"caf\xDCE9.mp3", "caf\xE9.mp3"},
                                           // "视频" in GBK: the last two bytes happen to be valid UTF-8 (U+01B5).
                                           EncodingCase{"gbk", u"\xDCCA\xDCD3\u01B5.mp4", "\xCA\xD3\xC6\xB5.mp4"},
                                           EncodingCase{"stray_byte",
                                                        u"a\xDCFF"
                                                        u"b",
                                                        "a\xFF"
                                                        "b"},
                                           EncodingCase{"overlong_slash", u"\xDCC0\xDCAF", "\xC0\xAF"},
                                           EncodingCase{"encoded_surrogate", u"\xDCED\xDCA0\xDC80", "\xED\xA0\x80"},
                                           EncodingCase{"cut_short", u"\xDCE6\xDC95", "\xE6\x95"}),
                         [](const auto& testCase) { return std::string(testCase.param.what); });

TEST(TextEncodingFaults, LoneSurrogatesThatEscapeNoByteBecomeReplacementCharacters)
{
    // The expected text is split in two because a hex escape takes in the hex digits after it, and
    // the "a" would become part of \xBD.
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    // 0xDC7F and 0xDD00 lie just outside the escape range DC80 to DCFF on either side, so they
    // stand for no byte.
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xDC7F))), "\xEF\xBF\xBD");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xDD00))), "\xEF\xBF\xBD");
}

TEST(TextEncodingFaults, ShownTextsAreValidUtf8)
{
    // Unlike utf16ToUtf8, which would give the byte 0xE9 back, the form for display puts a
    // replacement character there.
    EXPECT_EQ(utf16ToShownUtf8(u"caf\xDCE9"), "caf\xEF\xBF\xBD");
    EXPECT_EQ(utf16ToShownUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(utf16ToShownUtf8(u"数据 \U0001F3AC"), "数据 \xF0\x9F\x8E\xAC");
}

// Every name of up to two bytes, and every byte behind a two-byte lead, comes back as it went.
TEST(TextEncodingFaults, EveryByteStringComesBackUnchanged)
{
    std::vector<std::string> names;
    for (int first = 0; first < 256; ++first) {
        names.push_back(std::string(1, char(first)));
        for (int second = 0; second < 256; ++second) {
            names.push_back(std::string{char(first), char(second)});
            // 0xE6 opens a three-byte sequence, so this covers complete ones such as E6 95 B0 as
            // well as those broken at the second or third byte.
            names.push_back(std::string{'\xE6', char(first), char(second)});
        }
    }
    for (const std::string& name : names) {
        const std::u16string wide = utf8ToUtf16(name);
        // An assertion, so that the first failure ends a loop over 131328 names.
        ASSERT_EQ(utf16ToUtf8(wide), name);
        // Valid UTF-8 cannot encode a surrogate, so a unit in this range can only be an escaped
        // byte. Its absence means the name was valid.
        const bool valid = std::none_of(wide.begin(), wide.end(),
                                        [](char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; });
        ASSERT_EQ(utf16ToShownUtf8(wide) == name, valid) << "a valid name is shown as it is";
    }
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
    // The peer is collected only in its destructor, so its id cannot have gone to another process
    // yet. If it is missing from the list, zombies are left out.
    auto processes = processSnapshot();
    ASSERT_TRUE(processes);
    EXPECT_EQ(std::count_if(processes->begin(), processes->end(), [&](const auto& p) { return p.pid == peer.pid(); }),
              0);
    // For kill, the id 0 means the caller's whole process group, so it must not be taken as a
    // process.
    EXPECT_FALSE(terminateProcess(0));
}

TEST(ProcessSnapshot, TerminatingItselfExitsWithZero)
{
    // The statement runs in a child process, where getpid() is the child's own id, so the test
    // program lives on. An end by signal would not count as exit code 0.
    EXPECT_EXIT(terminateProcess(getpid()), ::testing::ExitedWithCode(0), "");
}

using FileServices = ScratchFolder;

TEST_F(FileServices, DeletesARegularFileOrALinkItselfAndNothingElse)
{
    fs::path readOnly = folder / "read only";
    std::ofstream(readOnly) << "x";
    // Removing a name needs write permission on the folder, not on the file, so a read-only file
    // must go too.
    fs::permissions(readOnly, fs::perms::owner_read);
    EXPECT_TRUE(deleteFile(readOnly.string()));
    EXPECT_FALSE(fs::exists(readOnly));
    EXPECT_FALSE(deleteFile(readOnly.string()));

    fs::path target = folder / "target";
    std::ofstream(target) << "x";
    fs::create_symlink(target, folder / "link");
    EXPECT_TRUE(deleteFile((folder / "link").string()));
    // symlink_status looks at the link itself. A plain exists would follow it, and could not tell
    // a missing link from one with a missing target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link")));
    EXPECT_TRUE(fs::exists(target));

    fs::path subfolder = folder / "sub";
    fs::create_directory(subfolder);
    fs::path fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::path socketPath = folder / "socket";
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy adds no terminator. The zeroed address and the one byte held back provide it.
    socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const fs::path& other : {subfolder, fifo, socketPath}) {
        EXPECT_FALSE(deleteFile(other.string())) << other;
        EXPECT_TRUE(fs::exists(fs::symlink_status(other))) << other;
        EXPECT_FALSE(isRegularFile(other.string())) << other;
    }
    close(listener);
    EXPECT_TRUE(isRegularFile(target.string()));
    fs::create_symlink(fifo, folder / "fifo link");
    // The link is judged by what it leads to, and a fifo is no regular file.
    EXPECT_FALSE(isRegularFile((folder / "fifo link").string()));

    EXPECT_FALSE(pathExists((folder / "missing").string()));
    EXPECT_TRUE(pathExists(folder.string()));
    // A folder counts as an existing path but not as an existing file.
    EXPECT_FALSE(fileExists(folder.string()));
}

TEST(ProcessHandle, KeepsNamingTheProcessItWasOpenedOn)
{
    Peer peer({"/bin/sleep", "30"});
    ASSERT_GT(peer.pid(), 0);
    auto handle = ProcessHandle::open(peer.pid());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->imageName(), "sleep");

    // Ended and collected: its id is free for another process, and the handle no longer
    // names anything that could be signalled or mistaken for it.
    peer.killHard();
    EXPECT_EQ(handle->imageName(), "");
    EXPECT_FALSE(handle->terminate());
    EXPECT_FALSE(ProcessHandle::open(0));
}

TEST(ProcessHandle, TerminatesAnotherProcessAndWaitsForItsEnd)
{
    Peer peer({"/bin/sleep", "30"});
    ASSERT_GT(peer.pid(), 0);
    auto handle = ProcessHandle::open(peer.pid());
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->terminate());
    siginfo_t ended{};  // looked at without collecting it, which the peer does
    // Because of WNOHANG the call also succeeds for a child that is still running, but then si_pid
    // stays 0. The next check therefore proves that terminate waited for the end.
    ASSERT_EQ(waitid(P_PID, id_t(peer.pid()), &ended, WEXITED | WNOHANG | WNOWAIT), 0);
    EXPECT_EQ(ended.si_pid, peer.pid());  // already ended on return
    EXPECT_EQ(ended.si_status, SIGKILL);
}

}  // namespace
