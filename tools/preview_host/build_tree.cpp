/*
 * Finds the host's companion files from the place of the running executable, so the working
 * directory does not matter.
 */
#include "tools/preview_host/build_tree.h"

#include <filesystem>

namespace movira::host {

namespace {

// When the link cannot be read the path is empty, and the callers' results become relative to the
// working directory.
std::filesystem::path ownFolder()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

}  // namespace

// Two steps up lead from <build>/tools/preview_host to <build>.
std::string inBuildTree(const std::string& relative)
{
    return (ownFolder().parent_path().parent_path() / relative).string();
}

std::string defaultPlayerPath()
{
    std::filesystem::path installed = ownFolder().parent_path() / "libexec" / "movira" / "Movira.exe";
    return std::filesystem::exists(installed) ? installed.string() : inBuildTree(DefaultPlayer);
}

}  // namespace movira::host
