#pragma once

#include "toolkit/skin_package.h"

#include <fstream>
#include <iterator>
#include <string>

namespace movira::toolkit::test {

// Loads the packed skin package from the build tree into the process-wide package.
inline void useBuiltSkinPackage()
{
    static const std::string bytes = [] {
        std::ifstream in(MOVIRA_SKIN_ZIP, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    SkinPackage::instance().useArchive(bytes.data(), bytes.size());
}

}  // namespace movira::toolkit::test
