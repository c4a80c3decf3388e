/*
 * Turns the facts about a file into labelled lines of markup, with helpers that format size, type
 * and times. Text that comes from the file's name or folder passes through markupSafe before it is
 * joined to the tags; the other values are made here from digits and fixed words.
 */
#include "tools/preview_host/file_info.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace movira::host {

namespace {

// The markup has no escapes: a bracket that opens a tag is shown as its full-width look-alike.
std::string markupSafe(std::string_view text)
{
    std::string safe;
    // Going byte by byte is sound for UTF-8, where the bytes of a multi-byte character never equal
    // an ASCII bracket. Closing brackets stay, as they open no tag.
    for (char c : text) {
        if (c == '<')
            safe += "\xEF\xBC\x9C";
        else if (c == '{')
            safe += "\xEF\xBD\x9B";
        else
            safe += c;
    }
    return safe;
}

std::string groupedDigits(std::int64_t value)
{
    std::string digits = std::to_string(value);
    size_t first = digits.front() == '-' ? 1 : 0;
    // Works from the right, so an inserted comma never shifts the digits still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Starting after a minus sign keeps -123456 from becoming
    // "-,123,456".
    for (size_t at = digits.size(); at > first + 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string describeTime(std::time_t when)
{
    std::tm local{};
    char text[32] = "";
    // A time that cannot be converted leaves the text empty.
    if (localtime_r(&when, &local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string line(std::string_view label, std::string_view value)
{
    return "{b}" + std::string(label) + "{/b}" + std::string(value) + "{n}";
}

}  // namespace

std::string describeSize(std::int64_t size)
{
    std::string text = groupedDigits(size) + " 字节";
    static constexpr std::array<const char*, 4> Units{"KB", "MB", "GB", "TB"};
    double scaled = double(size);
    int unit = -1;
    // unit stays -1 below 1024 bytes, and then no short form is added. 1,048,576 is divided twice
    // and gives "1.0 MB"; from TB on the number just grows, as there is no larger unit.
    while (scaled >= 1024 && unit + 1 < int(Units.size())) {
        scaled /= 1024;
        ++unit;
    }
    if (unit >= 0) {
        char shortForm[32];
        std::snprintf(shortForm, sizeof shortForm, " (%.1f %s)", scaled, Units[unit]);
        text += shortForm;
    }
    return text;
}

std::string describeType(std::string_view name)
{
    size_t dot = name.rfind('.');
    // A name without a dot, with its last dot in front (".profile") or at the end ("name.") has no
    // extension.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return "文件";
    std::string extension;
    for (char c : name.substr(dot + 1))
        extension += char(std::toupper(static_cast<unsigned char>(c)));
    return markupSafe(extension) + " 文件";
}

std::string describeFile(const FileFacts& facts)
{
    return line("文件名：", markupSafe(facts.name)) + line("位置：", markupSafe(facts.folder)) +
           line("大小：", describeSize(facts.size)) + line("类型：", describeType(facts.name)) +
           line("修改时间：", describeTime(facts.modified)) + line("访问时间：", describeTime(facts.accessed));
}

}  // namespace movira::host
