#include "app/process_helpers.h"

#include "platform/file_services.h"
#include "platform/process_handle.h"
#include "platform/process_snapshot.h"
#include "platform/text_encoding.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace movira {

namespace {

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Another user's processes are never ours to end (a shared desktop), and the caller ends itself
// only after every other one, so it is left out here.
std::vector<pid_t> otherProcessesNamed(const std::string& name)
{
    std::vector<pid_t> pids;
    auto processes = platform::processSnapshot();
    for (const auto& process : processes.value_or(std::vector<platform::ProcessEntry>{})) {
        if (process.ownedByCaller && process.pid != getpid() && equalIgnoringAsciiCase(process.imageName, name))
            pids.push_back(process.pid);
    }
    return pids;
}

bool callerIsNamed(const std::string& name)
{
    return equalIgnoringAsciiCase(std::filesystem::path(platform::executablePath()).filename().string(), name);
}

// The id may have passed to another process since the snapshot: the name is checked again
// through a handle that pins the process, and the signal goes through that handle.
void endIfStillNamed(pid_t pid, const std::string& name)
{
    auto process = platform::ProcessHandle::open(pid);
    if (process && equalIgnoringAsciiCase(process->imageName(), name))
        process->terminate();
}

}  // namespace

bool endProcessesByName(const char16_t* name)
{
    if (!name)
        return false;
    std::string wanted = toAnsi(name);
    std::vector<pid_t> others = otherProcessesNamed(wanted);
    bool self = callerIsNamed(wanted);
    if (others.empty() && !self)
        return false;
    if (!others.empty())
        endIfStillNamed(others.front(), wanted);
    taskKillByName(name);
    if (self)
        platform::terminateProcess(getpid());
    return true;
}

void taskKillByName(const char16_t* name)
{
    if (!name)
        return;
    std::string wanted = toAnsi(name);
    if (!fileExistsAnsi(wanted))
        return;
    for (pid_t pid : otherProcessesNamed(wanted))
        endIfStillNamed(pid, wanted);
}

void deleteFileForcibly(std::u16string_view path)
{
    if (path.empty())
        return;
    std::string ansiPath = toAnsi(path);
    // A path that does not survive the conversion (a lone surrogate became U+FFFD) names another
    // file, which is not to be deleted.
    if (ansiPath.empty() || platform::utf8ToUtf16(ansiPath) != path)
        return;
    platform::deleteFile(ansiPath);
}

bool fileExistsAnsi(const std::string& path)
{
    return platform::fileExists(path);
}

std::string toAnsi(std::u16string_view text)
{
    return platform::utf16ToUtf8(text);
}

}  // namespace movira
