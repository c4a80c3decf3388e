#pragma once

#include <filesystem>
#include <string>
#include <variant>

// What the recover button does for a file opened from the desktop ("Open with"): the file is
// copied into its own folder under a name that says what it is, beside the untouched original.
namespace movira::host {

// "name (recovered).ext" for attempt 1, "name (recovered 2).ext" for attempt 2, and so on.
std::filesystem::path recoveredName(const std::filesystem::path& original, int attempt);

// Copies the original to the first of its recovered names that is not taken; an existing file is
// never replaced. The copy's path, or why there is none.
std::variant<std::filesystem::path, std::string> copyBesideOriginal(const std::filesystem::path& original);

}  // namespace movira::host
