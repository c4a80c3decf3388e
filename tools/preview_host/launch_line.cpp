/*
 * Turns a PreviewDescription into the player's one launch argument, a run of delimiter, key, "="
 * and value. Display texts go through displayValue(), which alters what would break the format.
 * Paths are checked instead, and one that is unfit means no line at all.
 */
#include "tools/preview_host/launch_line.h"

namespace movira::host {

namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void appendItem(std::string& line, std::string_view key, std::string_view value)
{
    line += LaunchDelimiter;
    line += key;
    line += '=';
    line += value;
}

}  // namespace

std::string displayValue(std::string_view text)
{
    // For example "a=b[.#.]c" ends as "a＝b[.＃.]c"; neither pass produces what the other looks for.
    std::string safe = replaceAll(std::string(text), "=", "\xEF\xBC\x9D");
    return replaceAll(std::move(safe), LaunchDelimiter, "[.\xEF\xBC\x83.]");
}

bool isCarriablePath(std::string_view path)
{
    return !path.empty() && path.find('=') == std::string_view::npos &&
           path.find(LaunchDelimiter) == std::string_view::npos;
}

std::optional<std::string> buildLaunchLine(const PreviewDescription& description)
{
    for (const std::string* path : {&description.filePathName, &description.filePath, &description.fileName}) {
        if (!isCarriablePath(*path))
            return std::nullopt;
    }
    std::string line;
    appendItem(line, "title_text_", displayValue(description.titleText));
    appendItem(line, "file_info_", displayValue(description.fileInfo));
    appendItem(line, "offset_", displayValue(description.offsets));
    appendItem(line, "data_", displayValue(description.data));
    appendItem(line, "text_", displayValue(description.text));
    appendItem(line, "file_alloc_size_", std::to_string(description.declaredSize));
    appendItem(line, "file_path_", description.filePath);
    appendItem(line, "file_name_", description.fileName);
    appendItem(line, "file_path_name_", description.filePathName);
    return line;
}

}  // namespace movira::host
