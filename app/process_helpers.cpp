#include "app/process_helpers.h"

#include "platform/file_services.h"
#include "platform/process_launch.h"
#include "platform/process_snapshot.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace movira {

namespace {

// endProcessesByName and taskKillByName fall back on each other when the task-kill tool cannot
// be started. Each round ends one more process directly; after this many rounds the chain stops
// and any further processes of the name are left running. The caller, if it bears the name,
// still ends itself whenever it is the first match of a round.
constexpr int MaxKillFallbacks = 8;

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

// pkill takes an extended regular expression; every character of the name must match itself.
std::string literalPattern(std::string_view name)
{
    std::string pattern;
    for (char c : name) {
        if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

std::vector<std::string> deletionCommand(const std::string& path)
{
    // "--" ends the options, so a path that starts with "-" is a file name as well.
    return {"rm", "-f", "--", path};
}

void taskKillByName(const char16_t* name, int fallbacksLeft);

bool endProcessesByName(const char16_t* name, int fallbacksLeft)
{
    if (!name)
        return false;
    auto processes = platform::processSnapshot();
    if (!processes)
        return false;
    std::string wanted = toAnsi(name);
    bool found = false;
    // Another user's process of that name cannot be ended: the first one that can is. Were the
    // first name alone decisive, a player of another user would leave this one to the task-kill
    // tool, which kills it instead of letting it end itself with exit code 0.
    for (const auto& process : *processes) {
        if (!equalIgnoringAsciiCase(process.imageName, wanted))
            continue;
        found = true;
        if (platform::terminateProcess(process.pid))
            break;
    }
    if (!found)
        return false;
    taskKillByName(name, fallbacksLeft);
    return true;
}

void taskKillByName(const char16_t* name, int fallbacksLeft)
{
    if (!name)
        return;
    std::string ansiName = toAnsi(name);
    if (!fileExistsAnsi(ansiName))
        return;
    std::vector<std::string> command = {"pkill", "-KILL", "-x", "-i", "--", literalPattern(ansiName)};
    if (!platform::startProcess(command) && fallbacksLeft > 0)
        endProcessesByName(name, fallbacksLeft - 1);
}

}  // namespace

bool endProcessesByName(const char16_t* name)
{
    return endProcessesByName(name, MaxKillFallbacks);
}

void taskKillByName(const char16_t* name)
{
    taskKillByName(name, MaxKillFallbacks);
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
    platform::clearFileAttributes(ansiPath);
    if (platform::deleteFile(ansiPath) || !fileExistsAnsi(ansiPath))
        return;
    platform::startProcess(deletionCommand(ansiPath));
    startIdleDelete(ansiPath);
}

void startIdleDelete(const std::string& path)
{
    if (path.empty() || !fileExistsAnsi(path))
        return;
    platform::startProcess(deletionCommand(path), platform::ProcessPriority::Idle);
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
