#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace movira::platform {

// Stands for GetCommandLineW: the running executable's path in double quotes, then for each
// further argument one blank and the argument, as UTF-16.
std::u16string commandLine();

// The same composition from given parts (UTF-8 path and arguments).
std::u16string composeCommandLine(std::string_view executablePath, const std::vector<std::string>& arguments);

}  // namespace movira::platform
