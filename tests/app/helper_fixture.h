#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace movira::test {

// A scratch folder and the processes a test starts (ended and reaped afterwards).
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

    std::filesystem::path scratch;
    std::vector<pid_t> started;
    std::filesystem::path originalFolder;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);
bool waitUntilGone(const std::filesystem::path& path, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace movira::test
