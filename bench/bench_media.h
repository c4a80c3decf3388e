#pragma once

#include <optional>
#include <string>
#include <vector>

namespace movira::bench {

// The folder of a benchmark's media: its first argument, else the build tree's own bench-media
// folder. Empty, after printing how to call `program`, when there is neither.
std::optional<std::string> mediaFolder(int argc, char** argv, const char* program);

// Whether each of `names` is in `folder`; the missing ones are made first by the project's
// generator, called with `option`. False, after saying so, when they could not be made.
bool haveMedia(const std::string& folder, const std::vector<std::string>& names, const char* option,
               const char* program);

}  // namespace movira::bench
