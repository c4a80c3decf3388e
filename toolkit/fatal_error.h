#pragma once

#include <string_view>

namespace movira::toolkit {

// A window's layout could not be found or parsed: the player cannot go on. Writes
// "加载资源文件失败：" and the path to standard error, shows the same text in an error box with
// the caption "Duilib" when a display is there (until the user dismisses it), and ends the
// process with exit code 1.
[[noreturn]] void failLayoutLoad(std::string_view path);

}  // namespace movira::toolkit
