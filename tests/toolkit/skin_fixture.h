#pragma once

#include "toolkit/skin_package.h"

#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace movira::toolkit::test {

// Makes a zip archive of the build tree the process-wide skin package. The bytes stay loaded
// for the whole test program, as the linked-in package stays for the player's process.
inline void usePackageFile(const std::string& path)
{
    static std::map<std::string, std::string> loaded;
    auto [it, inserted] = loaded.try_emplace(path);
    if (inserted) {
        std::ifstream in(path, std::ios::binary);
        it->second.assign(std::istreambuf_iterator<char>(in), {});
    }
    SkinPackage::instance().useArchive(it->second.data(), it->second.size());
}

}  // namespace movira::toolkit::test
