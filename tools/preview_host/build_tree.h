#pragma once

#include <string>

namespace movira::host {

// A path inside the build tree that holds the host (the host lives in tools/preview_host/ of
// it): "app/Movira.exe" gives <build>/app/Movira.exe.
std::string inBuildTree(const std::string& relative);

inline constexpr const char* DefaultPlayer = "app/Movira.exe";

// The player an installed host starts: <prefix>/libexec/movira/Movira.exe beside its
// <prefix>/bin; else DefaultPlayer of the build tree.
std::string defaultPlayerPath();
inline constexpr const char* DefaultTestMediaTool = "tools/test_media/make_test_media";

}  // namespace movira::host
