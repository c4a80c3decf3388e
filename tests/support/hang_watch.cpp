/*
 * Ends the program with a report when a single test runs longer than a limit. The test events set
 * or clear a deadline under a mutex, and a background thread sleeps until that deadline changes or
 * passes. When it passes, the thread walks /proc for this process and its descendants, prints the
 * state of their threads to stderr and aborts.
 */
#include "tests/support/hang_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace movira::test {

namespace {

namespace fs = std::filesystem;

// A file that can't be read gives an empty line, which the callers accept because a process may
// vanish during the report.
std::string readLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// "(comm) S" from a stat line, whose command name may itself hold spaces and brackets.
std::string nameAndState(const std::string& stat)
{
    // The first '(' and the last ')' enclose the name: "12 (a (b) c) S 1" gives "(a (b) c) S".
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
        return stat;
    return stat.substr(open, close - open + 1) + " " + stat[close + 2];
}

pid_t parentOf(const std::string& stat)
{
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Past the ')' and a blank come the state and then the parent's pid. A line without a ')'
    // gives 0.
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// This process and every process below it, parents before their children.
std::vector<pid_t> processTree()
{
    std::map<pid_t, std::vector<pid_t>> children;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Entries of /proc that are not plain numbers are not processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = pid_t(std::stol(name));
        children[parentOf(readLine(entry.path() / "stat"))].push_back(pid);
    }
    std::vector<pid_t> tree{getpid()};
    // The list grows while it is walked, so it is indexed; an iterator would be invalidated by
    // push_back.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (pid_t child : children[tree[i]])
            tree.push_back(child);
    }
    return tree;
}

void reportProcess(pid_t pid)
{
    const fs::path process = fs::path("/proc") / std::to_string(pid);
    std::fprintf(stderr, "process %d %s\n", int(pid), nameAndState(readLine(process / "stat")).c_str());
    std::error_code error;
    for (const auto& task : fs::directory_iterator(process / "task", error)) {
        std::fprintf(stderr, "  thread %s %s waits in %s\n", task.path().filename().c_str(),
                     nameAndState(readLine(task.path() / "stat")).c_str(), readLine(task.path() / "wchan").c_str());
    }
}

// Watches one test at a time: armed when a test starts, disarmed when it ends.
class HangWatch : public ::testing::EmptyTestEventListener {
public:
    explicit HangWatch(std::chrono::seconds limit);

    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    void watch(std::stop_token stop);

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    // Empty while no test runs.
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::string testName_;
    std::jthread thread_;  // last: it starts once the rest is made, and is joined first
};

}  // namespace

HangWatch::HangWatch(std::chrono::seconds limit) : limit_(limit), thread_([this](std::stop_token stop) { watch(stop); })
{
}

void HangWatch::OnTestStart(const ::testing::TestInfo& test)
{
    std::lock_guard lock(mutex_);
    testName_ = std::string(test.test_suite_name()) + "." + test.name();
    deadline_ = std::chrono::steady_clock::now() + limit_;
    changed_.notify_all();
}

void HangWatch::OnTestEnd(const ::testing::TestInfo&)
{
    std::lock_guard lock(mutex_);
    deadline_.reset();
    changed_.notify_all();
}

void HangWatch::watch(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        // Between tests there is no time limit; a new deadline or a stop request ends this wait.
        if (!deadline_) {
            changed_.wait(lock, stop, [&] { return deadline_.has_value(); });
            continue;
        }
        const auto deadline = *deadline_;
        // An empty deadline also differs from the copy, so both the end of a test and the start of
        // the next one send the loop round again.
        if (changed_.wait_until(lock, stop, deadline, [&] { return deadline_ != deadline; }))
            continue;
        // The wait also returns false on a stop request, which is no hang.
        if (stop.stop_requested())
            return;
        std::fprintf(stderr, "\n== hang report: %s still runs after %lld s\n", testName_.c_str(),
                     static_cast<long long>(limit_.count()));
        // The mutex stays held during the report, so a test that finishes now blocks in OnTestEnd
        // until the abort.
        for (pid_t pid : processTree())
            reportProcess(pid);
        std::fprintf(stderr, "== end of the hang report\n");
        std::abort();
    }
}

// GoogleTest owns the appended listener and deletes it, which stops and joins the thread.
bool installHangWatch(std::chrono::seconds limit)
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new HangWatch(limit));
    return true;
}

}  // namespace movira::test
