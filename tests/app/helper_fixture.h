#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace movira::test {

// A scratch folder, the processes a test starts (ended and reaped afterwards), and a folder of
// logging stand-ins for the tools the helpers start, for tests that must see what was started.
class HelperFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A name no other test or process carries, short enough for the kernel's 15-character name.
    std::string uniqueName(const std::string& stem) const;

    // Starts a copy of the sleeper named `name` from the scratch folder.
    pid_t startNamed(const std::string& name);
    bool isAlive(pid_t pid);
    // Waits until the process has ended and reaps it; false when it still runs at the time-out.
    bool waitEnded(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Puts a stand-in for `tool` first in PATH that logs its call and then runs the real tool.
    void logTool(const std::string& tool);
    // The calls of the logging stand-ins so far, one a line.
    std::vector<std::string> toolCalls() const;

    std::filesystem::path scratch;
    std::filesystem::path toolFolder;
    std::filesystem::path toolLog;
    std::vector<pid_t> started;
    std::string originalPath;
    std::filesystem::path originalFolder;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);
bool waitUntilGone(const std::filesystem::path& path, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Waits until every process this one started has ended (a zombie not yet reaped counts as ended);
// false when one still runs at the time-out.
bool waitUntilChildrenEnded(std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace movira::test
