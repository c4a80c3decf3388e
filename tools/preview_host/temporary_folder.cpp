/*
 * Creates a uniquely named folder and ties its removal to the life of one object. Moving hands
 * that duty on, so a folder is removed once, by its last owner.
 */
#include "tools/preview_host/temporary_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace movira::host {

std::optional<TemporaryFolder> TemporaryFolder::create(std::string& error)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/movira-host-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, terminated
    // buffer; pattern stays intact for the error text.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!mkdtemp(path.data())) {
        error = "cannot create a temporary folder from " + pattern + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return TemporaryFolder(path.data());
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::move(other.path_))
{
    // A moved-from string may keep its text; the empty path tells the destructor that there is
    // nothing to remove.
    other.path_.clear();
}

TemporaryFolder::~TemporaryFolder()
{
    if (path_.empty())
        return;
    // With an error code, a failed removal is not thrown out of the destructor, which would end
    // the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace movira::host
