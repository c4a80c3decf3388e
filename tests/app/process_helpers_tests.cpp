#include <gtest/gtest.h>

#include "app/process_helpers.h"
#include "platform/text_encoding.h"
#include "tests/app/helper_fixture.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

using namespace movira;
using movira::test::HelperFixture;
namespace fs = std::filesystem;

namespace {

// Whether the process has started running the program of that name, within a generous time.
bool waitNamed(pid_t pid, const std::string& name)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename() == name)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::u16string wide(const std::string& text)
{
    return platform::utf8ToUtf16(text);
}

using EndProcessesByName = HelperFixture;

TEST_F(EndProcessesByName, NameNoProcessCarriesReturnsFalse)
{
    std::string name = uniqueName("mvnone");
    pid_t bystander = startNamed(uniqueName("mvnonf"));
    test::writeFile(scratch / name, "");
    fs::current_path(scratch);  // a file of the name lets the task-kill step run
    EXPECT_FALSE(endProcessesByName(wide(name).c_str()));
    EXPECT_FALSE(endProcessesByName(nullptr));
    EXPECT_TRUE(isAlive(bystander));
}

TEST_F(EndProcessesByName, IgnoresLetterCaseButNeverMatchesAPath)
{
    std::string name = uniqueName("mvcase");
    pid_t pid = startNamed(name);

    EXPECT_FALSE(endProcessesByName(wide((scratch / name).string()).c_str()));
    EXPECT_TRUE(isAlive(pid));

    std::string shouted = name;
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), ::toupper);
    EXPECT_TRUE(endProcessesByName(wide(shouted).c_str()));
    EXPECT_TRUE(waitEnded(pid));
}

TEST_F(EndProcessesByName, EndsOnlyTheFirstDirectlyWhenNoFileOfTheNameIsFound)
{
    std::string name = uniqueName("mvfirst");
    std::vector<pid_t> pids = {startNamed(name), startNamed(name), startNamed(name)};
    pid_t first = *std::min_element(pids.begin(), pids.end());

    // The copies live in the scratch folder, which is not searched: no task-kill step.
    EXPECT_TRUE(endProcessesByName(wide(name).c_str()));
    EXPECT_TRUE(waitEnded(first));
    for (pid_t pid : pids) {
        if (pid != first) {
            EXPECT_TRUE(isAlive(pid));
        }
    }
}

TEST_F(EndProcessesByName, TaskKillStepEndsTheRestOfExactlyThatName)
{
    std::string name = uniqueName("mv.") + "x";
    std::string lookalike = name;
    lookalike[2] = 'Q';  // would match "mv.…" if the dot were a wildcard
    std::vector<pid_t> pids = {startNamed(name), startNamed(name), startNamed(name)};
    pid_t bystander = startNamed(lookalike);
    fs::current_path(scratch);  // now a file of the name is found in the current folder

    EXPECT_TRUE(endProcessesByName(wide(name).c_str()));
    for (pid_t pid : pids)
        EXPECT_TRUE(waitEnded(pid)) << pid;
    EXPECT_TRUE(isAlive(bystander));
}

// The kernel keeps only 15 bytes of a process's name; the executable's name is what counts, so a
// longer name still matches exactly and its 15-byte prefix matches nothing.
TEST_F(EndProcessesByName, NamesLongerThanTheKernelsShortNameMatchExactly)
{
    std::string name = uniqueName("mvlongname-") + "-player.exe";
    std::string prefix = name.substr(0, 15);
    std::vector<pid_t> pids = {startNamed(name), startNamed(name)};
    pid_t shortOne = startNamed(prefix);
    fs::current_path(scratch);

    EXPECT_TRUE(endProcessesByName(wide(name).c_str()));
    for (pid_t pid : pids)
        EXPECT_TRUE(waitEnded(pid)) << pid;
    EXPECT_TRUE(isAlive(shortOne));
}

// The caller ends itself with exit code 0 after every other process of its name, and is never
// signalled, whether its copies run under its own user or (when the test may start a process
// as another user) under someone else's.
class CallerOfTheName : public HelperFixture {
protected:
    // Runs the closer under `name` and returns its exit status.
    int runCloser(const std::string& name)
    {
        // A folder of its own, beside the copies of the sleeper under the same name.
        fs::create_directories(scratch / "closer");
        fs::path program = scratch / "closer" / name;
        if (!fs::exists(program))
            fs::copy_file(MOVIRA_CLOSER, program);
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
        int status = -1;
        waitpid(pid, &status, 0);
        return status;
    }
};

TEST_F(CallerOfTheName, EndsTheOthersThenItselfWithZero)
{
    std::string name = uniqueName("mvclose");
    for (int round = 0; round < 3; ++round) {
        // Started first, so the snapshot lists them before the closer.
        std::vector<pid_t> pids = {startNamed(name), startNamed(name)};
        int status = runCloser(name);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": status " << status;
        for (pid_t pid : pids)
            EXPECT_TRUE(waitEnded(pid)) << pid;
    }
}

TEST_F(CallerOfTheName, LeavesAnotherUsersProcessAloneAndStillEndsWithZero)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "starting a process as another user needs root; the same-user case runs unprivileged";
    std::string name = uniqueName("mvother");
    fs::permissions(scratch, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(MOVIRA_SLEEPER, scratch / name);
    pid_t foreign = fork();
    ASSERT_GE(foreign, 0);
    if (foreign == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(127);
        execl((scratch / name).c_str(), name.c_str(), nullptr);
        _exit(127);
    }
    started.push_back(foreign);
    ASSERT_TRUE(waitNamed(foreign, name));
    for (int round = 0; round < 3; ++round) {
        int status = runCloser(name);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": status " << status;
        EXPECT_TRUE(isAlive(foreign));
    }
}

using DeleteFileForcibly = HelperFixture;

TEST_F(DeleteFileForcibly, ReadOnlyFileOrLinkIsDeletedAndNothingElse)
{
    fs::path file = scratch / "read only ü.bin";
    test::writeFile(file, "data");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    fs::path neighbour = scratch / "neighbour";
    test::writeFile(neighbour, "keep");
    deleteFileForcibly(wide(file.string()));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(neighbour));

    fs::create_symlink(neighbour, scratch / "link");
    deleteFileForcibly(wide((scratch / "link").string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "link")));
    EXPECT_TRUE(fs::exists(neighbour));

    fs::path fifo = scratch / "fifo.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(scratch / "folder.mp4");
    for (const fs::path& other : {fifo, scratch / "folder.mp4"}) {
        deleteFileForcibly(wide(other.string()));
        EXPECT_TRUE(fs::exists(fs::symlink_status(other))) << other;
    }
}

TEST_F(DeleteFileForcibly, EmptyMissingOrUnconvertiblePathDoesNothing)
{
    fs::path replaced = scratch / "a\uFFFD.mp4";  // what a lone surrogate would turn into
    test::writeFile(replaced, "keep");
    deleteFileForcibly(wide(scratch.string()) + u"/a" + char16_t(0xD800) + u".mp4");
    EXPECT_TRUE(fs::exists(replaced));

    deleteFileForcibly(u"");
    deleteFileForcibly(wide((scratch / "missing").string()));
    EXPECT_TRUE(fs::exists(replaced));
}

// A name in a legacy encoding reaches the deletion byte for byte, beside the file its bytes
// would name if each undecodable one had become U+FFFD.
TEST_F(DeleteFileForcibly, DeletesANameThatIsNotUtf8AndNotItsReplacedForm)
{
    const fs::path legacy = scratch / "\xCA\xD3\xC6\xB5.mp4";  // "视频" in GBK
    const fs::path replaced = scratch / "\uFFFD\uFFFD\u01B5.mp4";
    test::writeFile(legacy, "previewed");
    test::writeFile(replaced, "keep");
    deleteFileForcibly(wide(legacy.string()));
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_TRUE(fs::exists(replaced));
}

TEST(FileExistsAnsi, SearchesABareNameAndTakesAPathAsItIs)
{
    std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_TRUE(fileExistsAnsi(self));  // the executable's folder
    EXPECT_TRUE(fileExistsAnsi("sh"));  // PATH
    EXPECT_FALSE(fileExistsAnsi("no-such-file-anywhere.exe"));
    EXPECT_FALSE(fileExistsAnsi(""));
    EXPECT_FALSE(fileExistsAnsi("/"));  // a folder is no file
    EXPECT_FALSE(fileExistsAnsi("./" + self + "-not-here"));
}

TEST(ToAnsi, ConvertsToUtf8)
{
    EXPECT_EQ(toAnsi(u""), "");
    EXPECT_EQ(toAnsi(u"E:\\Restore\\tmp\\holiday.mp4"), "E:\\Restore\\tmp\\holiday.mp4");
    EXPECT_EQ(toAnsi(u"数据恢复"), "数据恢复");
}

}  // namespace
