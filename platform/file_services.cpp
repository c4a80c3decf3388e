/*
 * Answers questions about paths with stat, which follows symbolic links, while deletion uses lstat
 * and so judges the entry itself. The search for bare names starts from the executable's folder,
 * which is looked up anew from the process id on each search.
 */
#include "platform/file_services.h"

#include "platform/process_snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace movira::platform {

namespace {

bool isNonFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::vector<std::string> searchFolders()
{
    std::vector<std::string> folders;
    if (auto own = executableFolder(); !own.empty())
        folders.push_back(own);
    folders.push_back(".");
    // getenv gives null when PATH is unset; the loop then adds nothing.
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    // With PATH "/a::/b" the loop adds /a, the current folder and /b.
    while (!rest.empty()) {
        auto colon = rest.find(':');
        auto folder = rest.substr(0, colon);
        folders.emplace_back(folder.empty() ? "." : folder);  // an empty entry is the current folder
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    return folders;
}

}  // namespace

bool deleteFile(const std::string& path)
{
    struct stat info {};
    // lstat sees a link rather than its target, so a link to a folder can be removed while the
    // folder itself is refused.
    if (path.empty() || lstat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        return false;
    return unlink(path.c_str()) == 0;
}

bool fileExists(const std::string& path)
{
    if (path.empty())
        return false;
    if (path.find('/') != std::string::npos)
        return isNonFolder(path);
    for (const auto& folder : searchFolders())
        if (isNonFolder(folder + "/" + path))
            return true;
    return false;
}

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool pathExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

std::string executablePath()
{
    return executableOfProcess(getpid());
}

std::string executableFolder()
{
    // The parent of an empty path is empty too, which searchFolders relies on to skip an unknown
    // folder.
    return std::filesystem::path(executablePath()).parent_path().string();
}

}  // namespace movira::platform
