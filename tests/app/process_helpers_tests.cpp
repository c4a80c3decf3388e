#include <gtest/gtest.h>

#include "app/process_helpers.h"
#include "platform/text_encoding.h"
#include "tests/app/helper_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

using namespace movira;
using movira::test::HelperFixture;
namespace fs = std::filesystem;

namespace {

std::u16string wide(const std::string& text)
{
    return platform::utf8ToUtf16(text);
}

using EndProcessesByName = HelperFixture;

TEST_F(EndProcessesByName, NameNoProcessCarriesReturnsFalseAndStartsNothing)
{
    logTool("pkill");
    std::string name = uniqueName("mvnone");
    test::writeFile(scratch / name, "");
    fs::current_path(scratch);  // a file of the name would let the task-kill tool start
    EXPECT_FALSE(endProcessesByName(wide(name).c_str()));
    EXPECT_FALSE(endProcessesByName(nullptr));
    EXPECT_TRUE(toolCalls().empty());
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
    logTool("pkill");
    std::string name = uniqueName("mvfirst");
    std::vector<pid_t> pids = {startNamed(name), startNamed(name), startNamed(name)};
    pid_t first = *std::min_element(pids.begin(), pids.end());

    // The copies live in the scratch folder, which is not searched: no task-kill tool.
    EXPECT_TRUE(endProcessesByName(wide(name).c_str()));
    EXPECT_TRUE(waitEnded(first));
    for (pid_t pid : pids) {
        if (pid != first) {
            EXPECT_TRUE(isAlive(pid));
        }
    }
    EXPECT_TRUE(toolCalls().empty());
}

TEST_F(EndProcessesByName, TaskKillToolEndsTheRestOfExactlyThatName)
{
    logTool("pkill");
    std::string name = uniqueName("mv.") + "x";
    std::string lookalike = name;
    lookalike[2] = 'Q';  // matches "mv.…" only if the dot were a wildcard
    std::vector<pid_t> pids = {startNamed(name), startNamed(name), startNamed(name)};
    pid_t bystander = startNamed(lookalike);
    fs::current_path(scratch);  // now a file of the name is found in the current folder

    EXPECT_TRUE(endProcessesByName(wide(name).c_str()));
    for (pid_t pid : pids)
        EXPECT_TRUE(waitEnded(pid)) << pid;
    EXPECT_TRUE(isAlive(bystander));
    ASSERT_EQ(toolCalls().size(), 1u);
    EXPECT_EQ(toolCalls()[0], "pkill -KILL -x -i -- mv\\." + name.substr(3));
}

TEST_F(EndProcessesByName, FallbackWithoutTaskKillToolComesToAnEnd)
{
    std::string name = uniqueName("mvbound");
    std::vector<pid_t> pids;
    for (int i = 0; i < 12; ++i)
        pids.push_back(startNamed(name));
    fs::current_path(scratch);
    setenv("PATH", toolFolder.c_str(), 1);  // no pkill to be found

    EXPECT_TRUE(endProcessesByName(wide(name).c_str()));
    int ended = 0;
    for (pid_t pid : pids)
        ended += waitEnded(pid, std::chrono::milliseconds(200)) ? 1 : 0;
    EXPECT_GT(ended, 1);   // the fallback ended more than the first
    EXPECT_LT(ended, 12);  // and stopped at its bound
}

using DeleteFileForcibly = HelperFixture;

TEST_F(DeleteFileForcibly, ReadOnlyFileIsDeletedDirectlyWithoutProcess)
{
    logTool("rm");
    fs::path file = scratch / "read only ü.bin";
    test::writeFile(file, "data");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    fs::path neighbour = scratch / "neighbour";
    test::writeFile(neighbour, "keep");

    deleteFileForcibly(wide(file.string()));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(neighbour));
    EXPECT_TRUE(toolCalls().empty());
}

TEST_F(DeleteFileForcibly, EmptyMissingOrUnconvertiblePathDoesNothing)
{
    logTool("rm");
    fs::path replaced = scratch / "a\uFFFD.mp4";  // what a lone surrogate would turn into
    test::writeFile(replaced, "keep");
    deleteFileForcibly(wide(scratch.string()) + u"/a" + char16_t(0xD800) + u".mp4");
    EXPECT_TRUE(fs::exists(replaced));

    deleteFileForcibly(u"");
    deleteFileForcibly(wide((scratch / "missing").string()));
    startIdleDelete("");
    startIdleDelete((scratch / "missing").string());
    EXPECT_TRUE(toolCalls().empty());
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
