#include "tests/app/helper_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace movira::test {

namespace fs = std::filesystem;

void HelperFixture::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "movira-helpers-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    scratch = pattern;
    toolFolder = scratch / "tools";
    toolLog = scratch / "tools.log";
    fs::create_directory(toolFolder);
    originalPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    originalFolder = fs::current_path();
}

void HelperFixture::TearDown()
{
    for (pid_t pid : started) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    setenv("PATH", originalPath.c_str(), 1);
    fs::current_path(originalFolder);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

std::string HelperFixture::uniqueName(const std::string& stem) const
{
    return stem + std::to_string(getpid() % 1000000);
}

pid_t HelperFixture::startNamed(const std::string& name)
{
    fs::path program = scratch / name;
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
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename() == name)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the copy named " << name << " did not start";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pid;
}

bool HelperFixture::isAlive(pid_t pid)
{
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

bool HelperFixture::waitEnded(pid_t pid, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::erase(started, pid);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void HelperFixture::logTool(const std::string& tool)
{
    std::string real;
    std::istringstream folders(originalPath);
    for (std::string folder; std::getline(folders, folder, ':');)
        if (real.empty() && access((folder + "/" + tool).c_str(), X_OK) == 0)
            real = folder + "/" + tool;
    ASSERT_FALSE(real.empty()) << tool;
    fs::path stand_in = toolFolder / tool;
    writeFile(stand_in, "#!/bin/sh\necho \"" + tool + " $*\" >> '" + toolLog.string() + "'\nexec '" + real + "' \"$@\"\n");
    fs::permissions(stand_in, fs::perms::owner_all);
    setenv("PATH", (toolFolder.string() + ":" + originalPath).c_str(), 1);
}

std::vector<std::string> HelperFixture::toolCalls() const
{
    std::vector<std::string> calls;
    std::istringstream log(readFile(toolLog));
    for (std::string line; std::getline(log, line);)
        calls.push_back(line);
    return calls;
}

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

bool waitUntilGone(const fs::path& path, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(path, error)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

namespace {

// Whether a process of this one's still runs: its parent is this process and it is no zombie.
bool childRuns()
{
    const std::string parent = std::to_string(getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string state, ppid;
        fields >> state >> ppid;
        if (ppid == parent && state != "Z")
            return true;
    }
    return false;
}

}  // namespace

bool waitUntilChildrenEnded(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (childRuns()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace movira::test
