/*
 * Converts between UTF-8 and UTF-16 one character at a time, and escapes or replaces malformed
 * input instead of failing. utf8ToUtf16 joins decodeUtf8 with appendUtf16; the two functions for
 * the other direction share toUtf8 and differ only in the EscapedBytes value they pass. Both loops
 * advance by at least one unit in each pass, so they end on any input.
 */
#include "platform/text_encoding.h"

#include <optional>
#include <utility>

namespace movira::platform {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Expects a character up to U+10FFFF that is no surrogate, which toUtf8 ensures. U+20AC takes the
// three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten,
        // 0x200, give 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

// The lone surrogates that stand for the bytes 0x80..0xFF (ASCII bytes are always valid).
constexpr char16_t EscapeBase = 0xDC00;
bool isEscapedByte(char16_t unit)
{
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

// Decodes one UTF-8 sequence at `at`; overlong forms, surrogates and values past U+10FFFF are
// invalid. Returns the character and its length, or nothing for a byte that starts no valid one.
std::optional<std::pair<char32_t, std::size_t>> decodeUtf8(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80)
        return std::pair<char32_t, std::size_t>{lead, 1};
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // Length 0 marks a continuation byte in the lead position. The size check must precede the
    // loop, which reads up to at + length - 1.
    if (length == 0 || lead > 0xF4 || at + length > text.size())
        return std::nullopt;
    // The mask keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3 and 0x07 for
    // 4.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Indexed by length, the smallest character that needs that many bytes. C1 81 decodes to 0x41,
    // which is below 0x80, so it is rejected as overlong.
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < Smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    return std::pair<char32_t, std::size_t>{c, length};
}

enum class EscapedBytes { Restored, Replaced };

std::string toUtf8(std::u16string_view text, EscapedBytes escaped)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        char32_t c = unit;
        // Pairs are tested first and consumed whole, so a low half in 0xDC80..0xDCFF is not taken
        // for an escaped byte.
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isEscapedByte(unit) && escaped == EscapedBytes::Restored) {
            // The byte goes out raw: 0xDCE9 gives 0xE9. Passing it through appendUtf8 would encode
            // it as two bytes.
            out += static_cast<char>(unit - EscapeBase);
            continue;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            c = Replacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace

std::string utf16ToUtf8(std::u16string_view text)
{
    return toUtf8(text, EscapedBytes::Restored);
}

std::string utf16ToShownUtf8(std::u16string_view text)
{
    return toUtf8(text, EscapedBytes::Replaced);
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (auto decoded = decodeUtf8(text, i)) {
            appendUtf16(out, decoded->first);
            i += decoded->second;
        } else {
            // Only one byte is escaped before decoding resumes, so E9 41 becomes U+DCE9 followed
            // by a plain 'A'.
            out += static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(text[i]));
            ++i;
        }
    }
    return out;
}

}  // namespace movira::platform
