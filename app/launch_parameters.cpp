#include "app/launch_parameters.h"

#include <limits>

namespace movira {
namespace {

constexpr std::u16string_view ItemDelimiter = u"[.#.]";
constexpr std::u16string_view KeyValueDelimiter = u"=";
constexpr std::u16string_view SizeKey = u"file_alloc_size_";

struct TextKey {
    std::u16string_view key;
    std::u16string PreviewRequest::*field;
};

// In the order the keys are read, after the size.
constexpr TextKey TextKeys[] = {
    {u"file_path_name_", &PreviewRequest::file_path_name_},
    {u"file_path_", &PreviewRequest::file_path_},
    {u"file_name_", &PreviewRequest::file_name_},
    {u"file_icon_", &PreviewRequest::file_icon_},
    {u"file_info_", &PreviewRequest::file_info_},
    {u"title_text_", &PreviewRequest::title_text_},
    {u"offset_", &PreviewRequest::offset_},
    {u"data_", &PreviewRequest::data_},
    {u"text_", &PreviewRequest::text_},
    {u"reference_path_name_", &PreviewRequest::reference_path_name_},
};

ParameterTable& parameterTable()
{
    static ParameterTable table;
    return table;
}

// The key is the text before the first "=" and the value all that follows it, so values may
// themselves hold "=" (a path such as E:\a=b\clip.mp4, or the data view's text column). An
// item without "=" is both key and value.
void storeItem(const std::u16string& item, ParameterTable& table)
{
    std::vector<std::u16string> pieces = splitText(item, KeyValueDelimiter);
    std::u16string& key = pieces.front();
    std::u16string value = pieces.size() == 1 ? item : item.substr(key.size() + KeyValueDelimiter.size());
    table.insert_or_assign(std::move(key), std::move(value));
}

// Copy of the key's value, or empty when absent; the key is removed either way.
std::u16string takeValue(ParameterTable& table, std::u16string_view key)
{
    auto entry = table.find(std::u16string(key));
    if (entry == table.end())
        return {};
    std::u16string value = std::move(entry->second);
    table.erase(entry);
    return value;
}

// The white space that wcstoll skips in the C locale.
bool isBlank(char16_t unit)
{
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

bool isDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// wcstoll in base 10: blanks, an optional sign, digits up to the first non-digit; no digits
// give 0 and numbers beyond the 64-bit range give its nearest end.
std::int64_t toInt64(std::u16string_view text)
{
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Smallest = std::numeric_limits<std::int64_t>::min();
    std::size_t position = 0;
    while (position < text.size() && isBlank(text[position]))
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-'))
        negative = text[position++] == u'-';
    std::int64_t value = 0;
    // Accumulating with the sign applied reaches the smallest value without overflowing.
    for (; position < text.size() && isDigit(text[position]); ++position) {
        int digit = text[position] - u'0';
        if (negative) {
            if (value < (Smallest + digit) / 10)
                return Smallest;
            value = value * 10 - digit;
        } else {
            if (value > (Largest - digit) / 10)
                return Largest;
            value = value * 10 + digit;
        }
    }
    return value;
}

}  // namespace

const ParameterTable& processParameterTable()
{
    return parameterTable();
}

std::vector<std::u16string> splitText(std::u16string_view text, std::u16string_view delimiter)
{
    if (delimiter.empty())
        return {std::u16string(text)};
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    for (std::size_t found = text.find(delimiter); found != std::u16string_view::npos;
         found = text.find(delimiter, start)) {
        pieces.emplace_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

void readLaunchParameters(std::u16string_view commandLine, PreviewRequest& request)
{
    ParameterTable& table = parameterTable();
    for (const std::u16string& item : splitText(commandLine, ItemDelimiter))
        storeItem(item, table);

    std::u16string size = takeValue(table, SizeKey);
    if (!size.empty())
        request.file_alloc_size_ = toInt64(size);
    for (const TextKey& text : TextKeys)
        request.*text.field = takeValue(table, text.key);
    // The executable's own item and unknown keys go too.
    table.clear();
}

}  // namespace movira
