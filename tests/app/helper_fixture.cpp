/*
 * Gives each test a scratch folder and real child processes with chosen names, plus small file
 * helpers. Started children are kept in a list until they are seen to end; whatever remains there
 * is killed and reaped at teardown, before the folder with their programs is removed. The waiting
 * helpers poll against a steady clock deadline, so a change of the system time does not affect
 * them.
 */
#include "tests/app/helper_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace movira::test {

namespace fs = std::filesystem;

void HelperFixture::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "movira-helpers-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern then holds the real folder name.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    scratch = pattern;
    originalFolder = fs::current_path();
}

void HelperFixture::TearDown()
{
    for (pid_t pid : started) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    fs::current_path(originalFolder);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

std::string HelperFixture::uniqueName(const std::string& stem) const
{
    // Keeps at most the last six digits of the pid: 4194303 adds 194303.
    return stem + std::to_string(getpid() % 1000000);
}

pid_t HelperFixture::startNamed(const std::string& name)
{
    fs::path program = scratch / name;
    // A second start under the same name reuses the copy.
    if (!fs::exists(program))
        fs::copy_file(MOVIRA_SLEEPER, program);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    started.push_back(pid);
    // The process carries its name once the kernel has run the new image.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::error_code error;
        // A failed read gives an empty path, which does not match, so the loop tries again.
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename() == name)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            // The test is marked as failed but still gets the pid, which stays listed for
            // teardown.
            ADD_FAILURE() << "the copy named " << name << " did not start";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pid;
}

bool HelperFixture::isAlive(pid_t pid)
{
    // Zero means a child that has not ended. The call that finds it ended also reaps it.
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

bool HelperFixture::waitEnded(pid_t pid, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            // Once reaped, the pid may be given to another process, so teardown must no longer
            // kill it.
            std::erase(started, pid);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& content)
{
    // The temporary stream closes at the end of this statement, so the content is handed over
    // before the return.
    std::ofstream(path, std::ios::binary) << content;
}

bool waitUntilGone(const fs::path& path, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        // Looks at the path itself without following a link, so a dangling symlink still counts as
        // present.
        if (!fs::exists(fs::symlink_status(path, error)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace movira::test
