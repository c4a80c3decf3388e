/*
 * Scans label text for bracketed tags, escapes what lies between them and emits Pango markup.
 * markupToPango finds each tag and passes its inner text to convertTag, which records in a shared
 * stack the closing tags still owed. Whatever remains on the stack is closed at the end.
 */
#include "toolkit/text_markup.h"

#include "toolkit/attribute_values.h"

#include <cstdio>
#include <vector>

namespace movira::toolkit {

namespace {

std::string colorSpan(std::string_view argument)
{
    while (!argument.empty() && argument.front() == ' ')
        argument.remove_prefix(1);
    Color color = parseColor(argument);
    char buffer[64];
    // Pango takes alpha on a 16-bit scale: an alpha byte of 0x80 is 128 * 65535 / 255 = 32896, and
    // 255 becomes 65535. The low 24 bits give the colour.
    std::snprintf(buffer, sizeof buffer, "<span foreground=\"#%06X\" alpha=\"%u\">", color & 0xFFFFFFu,
                  ((color >> 24) * 65535u) / 255u);
    return buffer;
}

// Converts one tag's inner text; `open` keeps the closing tags owed, so unbalanced input
// still yields balanced pango markup.
std::string convertTag(std::string_view tag, std::vector<std::string>& open)
{
    bool closing = !tag.empty() && tag.front() == '/';
    if (closing)
        tag.remove_prefix(1);
    std::string_view word = tag.substr(0, tag.find(' '));
    if (!closing) {
        if (word == "n")
            return "\n";
        // An unknown word gives an empty string and owes no closing tag.
        std::string opening = word == "b" ? "<b>" : word == "u" ? "<u>" : word == "c" ? colorSpan(tag.substr(1)) : "";
        if (!opening.empty())
            open.push_back(word == "b" ? "</b>" : word == "u" ? "</u>" : "</span>");
        return opening;
    }
    const char* expected = word == "b" ? "</b>" : word == "u" ? "</u>" : word == "c" ? "</span>" : nullptr;
    // A closing tag counts only if it matches the innermost open one. In "{b}{u}x{/b}" the {/b} is
    // dropped, and the end of the text adds </u></b>.
    if (!expected || open.empty() || open.back() != expected)
        return {};
    open.pop_back();
    return expected;
}

}  // namespace

std::string escapeMarkup(std::string_view text)
{
    std::string out;
    // Working byte by byte is fine for UTF-8, as these ASCII characters never occur inside a
    // multi-byte sequence.
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string markupToPango(std::string_view text)
{
    std::string out;
    std::vector<std::string> open;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = text.find_first_of("<{", pos);
        if (start == std::string_view::npos)
            start = text.size();
        out += escapeMarkup(text.substr(pos, start - pos));
        if (start == text.size())
            break;
        // The closing bracket has to be of the same kind as the opening one, so "<b}" is still
        // looking for ">".
        char closer = text[start] == '<' ? '>' : '}';
        std::size_t end = text.find(closer, start + 1);
        // An opening bracket that is never closed is ordinary text, and so is everything after it.
        if (end == std::string_view::npos) {
            out += escapeMarkup(text.substr(start));
            break;
        }
        out += convertTag(text.substr(start + 1, end - start - 1), open);
        pos = end + 1;
    }
    // Reverse order closes the innermost tag first, as Pango's nesting requires.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        out += *it;
    return out;
}

}  // namespace movira::toolkit
