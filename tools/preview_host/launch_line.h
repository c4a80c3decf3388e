#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The command line the host hands the player: items introduced by "[.#.]", each a key, "=" and a
// value. The format has no escapes, so values are made safe before they go in.
namespace movira::host {

inline constexpr std::string_view LaunchDelimiter = "[.#.]";

struct PreviewDescription {
    std::string titleText;
    std::string fileInfo;
    std::string offsets;
    std::string data;
    std::string text;
    std::string filePathName;  // the file the player plays and deletes
    std::string filePath;      // its folder
    std::string fileName;      // its name
    std::int64_t declaredSize = 0;
};

// A text for display as a value: "=" (which would cut the value short) becomes the full-width
// "＝", and a delimiter inside it is broken up, so no text can add or replace an item.
std::string displayValue(std::string_view text);

// Whether a path can travel as a value unchanged; a changed path would name another file, which
// the player would then delete.
bool isCarriablePath(std::string_view path);

// The single argument after the player's path. Nothing when one of the paths is not carriable.
// The paths come last, so that they are the values the player keeps for their keys.
std::optional<std::string> buildLaunchLine(const PreviewDescription& description);

}  // namespace movira::host
