#pragma once

#include <string_view>

namespace movira::platform {

// Stands for OutputDebugStringA: the text goes to standard error as it is, unbuffered.
void outputDebugString(std::string_view text);

}  // namespace movira::platform
