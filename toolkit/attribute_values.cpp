/*
 * Turns layout attribute text into numbers, colours, rectangles and name/value pairs. Bad input is
 * not reported: it ends in a fallback, a zero or a shortened list. The comma-separated forms share
 * parseNumbers, which reads each field with parseInt, and numberAt, which fills in what is
 * missing.
 */
#include "toolkit/attribute_values.h"

#include <cctype>
#include <charconv>

namespace movira::toolkit {

namespace {

std::vector<int> parseNumbers(std::string_view text)
{
    std::vector<int> numbers;
    std::size_t pos = 0;
    // The <= lets an empty last field count: "1,2," gives 1, 2, 0 and an empty text gives a single
    // 0. Without a further comma, pos ends at size + 1 and the loop stops.
    while (pos <= text.size()) {
        std::size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos)
            comma = text.size();
        numbers.push_back(parseInt(text.substr(pos, comma - pos)));
        pos = comma + 1;
    }
    return numbers;
}

int numberAt(const std::vector<int>& numbers, std::size_t i)
{
    return i < numbers.size() ? numbers[i] : 0;
}

}  // namespace

int parseInt(std::string_view text, int fallback)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = fallback;
    // from_chars accepts neither leading spaces nor a plus sign, hence the trimming above. It
    // stops at the first non-digit, so "12px" gives 12; no digits or an overflow gives the
    // fallback.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : fallback;
}

bool parseBool(std::string_view text)
{
    return text == "true" || text == "1";
}

Color parseColor(std::string_view text)
{
    if (text.empty() || text.front() != '#')
        return 0;
    text.remove_prefix(1);
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    // Six digits carry no alpha, so "#F1F1F9" becomes 0xFFF1F1F9. Lengths other than six and eight
    // give 0.
    if (text.size() == 6)
        return 0xFF000000u | value;
    return text.size() == 8 ? value : 0;
}

Edges parseEdges(std::string_view text)
{
    auto n = parseNumbers(text);
    return {numberAt(n, 0), numberAt(n, 1), numberAt(n, 2), numberAt(n, 3)};
}

Rect parseRect(std::string_view text)
{
    auto n = parseNumbers(text);
    return {numberAt(n, 0), numberAt(n, 1), numberAt(n, 2), numberAt(n, 3)};
}

Size parseSize(std::string_view text)
{
    auto n = parseNumbers(text);
    return {numberAt(n, 0), numberAt(n, 1)};
}

std::vector<std::pair<std::string, std::string>> parseAttributeList(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> list;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eq = text.find('=', pos);
        if (eq == std::string_view::npos || eq + 1 >= text.size())
            break;
        std::string_view name = text.substr(pos, eq - pos);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
            name.remove_prefix(1);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
            name.remove_suffix(1);
        char quote = text[eq + 1];
        if (quote != '"' && quote != '\'')
            break;
        // The value runs to the next quote of the same kind, so the other kind may appear inside
        // it. A malformed entry ends the parse but keeps the pairs already read.
        std::size_t close = text.find(quote, eq + 2);
        if (close == std::string_view::npos)
            break;
        list.emplace_back(std::string(name), std::string(text.substr(eq + 2, close - eq - 2)));
        pos = close + 1;
    }
    return list;
}

}  // namespace movira::toolkit
