// When the direct deletion fails (unlink is replaced in this program for files in the test's
// scratch folder), nothing is started that could later delete whatever the path names then.
#include <gtest/gtest.h>

#include "app/process_helpers.h"
#include "platform/text_encoding.h"
#include "tests/app/helper_fixture.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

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

std::string childrenOfThisProcess()
{
    std::string children;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        std::string line;
        std::getline(list, line);
        children += line;
    }
    return children;
}

using DeletionRefused = HelperFixture;

TEST_F(DeletionRefused, StartsNoRetryThatCouldDeleteAnotherFile)
{
    fs::create_directory(scratch / "files");
    failingFolder = (scratch / "files").string() + "/";
    fs::path file = scratch / "files" / "in use.mp4";
    movira::test::writeFile(file, "data");
    ASSERT_NE(unlink(file.c_str()), 0);  // the direct way is closed
    ASSERT_EQ(childrenOfThisProcess(), "");

    movira::deleteFileForcibly(movira::platform::utf8ToUtf16(file.string()));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(childrenOfThisProcess(), "") << "a started process could delete the file that takes the name later";
    failingFolder.clear();
}

}  // namespace
