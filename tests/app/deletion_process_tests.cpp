// Tests of the deletion processes. The direct deletion is made to fail for files in the test's
// scratch folder (unlink is replaced in this program), as it does on Windows for a file in use,
// so that only the started processes can remove them.
#include <gtest/gtest.h>

#include "app/process_helpers.h"
#include "platform/text_encoding.h"
#include "tests/app/helper_fixture.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;
using movira::test::HelperFixture;

namespace {
std::string failingFolder;  // direct deletions below it fail
}

extern "C" int unlink(const char* path)
{
    if (!failingFolder.empty()) {
        std::error_code error;
        auto absolute = fs::absolute(path, error).lexically_normal().string();
        if (absolute.starts_with(failingFolder)) {
            errno = EBUSY;
            return -1;
        }
    }
    return static_cast<int>(syscall(SYS_unlink, path));
}

namespace {

class DeletionProcess : public HelperFixture {
protected:
    void SetUp() override
    {
        HelperFixture::SetUp();
        failingFolder = (scratch / "files").string() + "/";
        fs::create_directory(scratch / "files");
    }
    void TearDown() override
    {
        failingFolder.clear();
        HelperFixture::TearDown();
    }
    fs::path files() const { return scratch / "files"; }
};

TEST_F(DeletionProcess, FileWhoseDirectDeletionFailsIsDeletedByTheStartedProcess)
{
    logTool("rm");
    fs::path file = files() / "in use.mp4";
    movira::test::writeFile(file, "data");
    ASSERT_NE(unlink(file.c_str()), 0);  // the direct way is closed

    movira::deleteFileForcibly(movira::platform::utf8ToUtf16(file.string()));
    EXPECT_TRUE(movira::test::waitUntilGone(file));
    auto calls = toolCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "rm -f -- " + file.string());
}

struct HostileName {
    const char* what;
    std::string name;
};

void PrintTo(const HostileName& hostile, std::ostream* out)
{
    *out << hostile.what;
}

class HostilePath : public DeletionProcess, public ::testing::WithParamInterface<HostileName> {};

// The started processes delete exactly the named file: no shell, no expansion, no options.
TEST_P(HostilePath, DeletesExactlyThatFile)
{
    const std::string name = GetParam().name;
    fs::path file = files() / name;
    movira::test::writeFile(file, "victim");
    fs::path neighbour = files() / "neighbour";
    movira::test::writeFile(neighbour, "keep");
    fs::create_directory(files() / "sub");
    movira::test::writeFile(files() / "sub" / "inner", "keep");

    movira::deleteFileForcibly(movira::platform::utf8ToUtf16(file.string()));
    EXPECT_TRUE(movira::test::waitUntilGone(file));
    // The idle process may come second: the file is written again only once both have ended, so
    // that only the next call can delete it.
    ASSERT_TRUE(movira::test::waitUntilChildrenEnded());

    // A relative path that starts with "-" as well.
    fs::current_path(files());
    movira::test::writeFile(file, "victim");
    movira::deleteFileForcibly(movira::platform::utf8ToUtf16(name));
    EXPECT_TRUE(movira::test::waitUntilGone(file));

    // Once both processes have ended, nothing else may be gone.
    ASSERT_TRUE(movira::test::waitUntilChildrenEnded());
    EXPECT_TRUE(fs::exists(neighbour));
    EXPECT_TRUE(fs::exists(files() / "sub" / "inner"));
    EXPECT_FALSE(fs::exists(files() / "pwned"));
    EXPECT_FALSE(fs::exists(scratch / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Names, HostilePath,
                         ::testing::Values(HostileName{"blanks", "a file with blanks.mp4"},
                                           HostileName{"double_quotes", "say \"hi\".mp4"},
                                           HostileName{"semicolon", "a;touch pwned;.mp4"},
                                           HostileName{"command_substitution", "$(touch pwned).mp4"},
                                           HostileName{"backquotes", "`touch pwned`.mp4"},
                                           HostileName{"wildcard", "*"},
                                           HostileName{"newline", "two\nlines.mp4"},
                                           HostileName{"leading_dash", "-rf"},
                                           HostileName{"dash_i", "-i"}),
                         [](const auto& testCase) { return std::string(testCase.param.what); });

TEST_F(DeletionProcess, IdleDeletionRemovesTheFile)
{
    fs::path file = files() / "idle.mp4";
    movira::test::writeFile(file, "data");
    movira::startIdleDelete(file.string());
    EXPECT_TRUE(movira::test::waitUntilGone(file));
}

}  // namespace
