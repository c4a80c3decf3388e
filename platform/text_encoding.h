#pragma once

#include <string>
#include <string_view>

// The narrow encoding of Linux file names and arguments is UTF-8; it stands for the ANSI code
// page of the Windows calls. Texts of the windows and the shell are UTF-16.
namespace movira::platform {

// Stands for WideCharToMultiByte: a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// Stands for MultiByteToWideChar: each byte that starts no valid UTF-8 sequence becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

}  // namespace movira::platform
