#include "tools/preview_host/build_tree.h"

#include <filesystem>

namespace movira::host {

std::string inBuildTree(const std::string& relative)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path().parent_path() / relative).string();
}

}  // namespace movira::host
