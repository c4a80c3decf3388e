#pragma once

#include <map>
#include <string>
#include <string_view>

namespace movira::test {

// Reads a launch line as the player does: items between "[.#.]", each key "=" value, where the
// key is the first piece and the value the last, and a later item wins.
inline std::map<std::string, std::string> readLaunchItems(std::string_view line)
{
    constexpr std::string_view Delimiter = "[.#.]";
    std::map<std::string, std::string> items;
    while (true) {
        size_t end = line.find(Delimiter);
        std::string_view item = line.substr(0, end);
        size_t firstEquals = item.find('=');
        size_t lastEquals = item.rfind('=');
        std::string key(item.substr(0, firstEquals));
        items[key] = std::string(lastEquals == std::string_view::npos ? item : item.substr(lastEquals + 1));
        if (end == std::string_view::npos)
            return items;
        line = line.substr(end + Delimiter.size());
    }
}

}  // namespace movira::test
