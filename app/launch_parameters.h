#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace movira {

// What the host asks the player to preview, read from the launch parameters.
struct PreviewRequest {
    std::u16string file_path_name_;
    std::u16string file_path_;
    std::u16string file_name_;
    std::u16string file_icon_;
    std::u16string title_text_;
    std::u16string file_info_;
    std::u16string offset_;
    std::u16string data_;
    std::u16string text_;
    // An intact recording of the same device, read (never changed) to rebuild a lost index.
    std::u16string reference_path_name_;
    std::int64_t file_alloc_size_ = 0;

    bool operator==(const PreviewRequest&) const = default;
};

// Launch parameter keys to values. Ordered by UTF-16 code unit (char16_t is unsigned),
// case-sensitive, with no locale.
using ParameterTable = std::map<std::u16string, std::u16string>;

// The process's one table: readLaunchParameters fills and drains it, so it is empty
// whenever that function is not running.
const ParameterTable& processParameterTable();

// The pieces of `text` between occurrences of `delimiter`, taken from the left without
// overlap; n occurrences give n + 1 pieces, empty ones included. An empty delimiter
// occurs nowhere: the whole text is the one piece.
std::vector<std::u16string> splitText(std::u16string_view text, std::u16string_view delimiter);

// Reads the items of the process's command line ("[.#.]"-separated key=value pairs) into the
// request. A known key that is absent empties its text; an empty or absent size is left as it was.
void readLaunchParameters(std::u16string_view commandLine, PreviewRequest& request);

}  // namespace movira
