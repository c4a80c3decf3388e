#pragma once

#include <string>
#include <string_view>

// The narrow encoding of Linux file names and arguments is UTF-8; it stands for the ANSI code
// page of the Windows calls. Texts of the windows and the shell are UTF-16.
//
// A Linux name is a string of bytes, and a recovered file's often holds a legacy encoding (GBK,
// Shift-JIS, Latin-1). So that such a name travels through UTF-16 unchanged, a byte that starts
// no valid UTF-8 sequence becomes the lone surrogate U+DC80..U+DCFF (the byte plus U+DC00), and
// back. A valid UTF-8 text never yields a lone surrogate, so no name can take another's form.
namespace movira::platform {

// Stands for WideCharToMultiByte: an escaped byte becomes that byte again, any other lone
// surrogate U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// The same for a text to be shown, which must be valid UTF-8: every lone surrogate, escaped
// bytes too, becomes U+FFFD.
std::string utf16ToShownUtf8(std::u16string_view text);

// Stands for MultiByteToWideChar: each byte that starts no valid UTF-8 sequence is escaped.
std::u16string utf8ToUtf16(std::string_view text);

}  // namespace movira::platform
