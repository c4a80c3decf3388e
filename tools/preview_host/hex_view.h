#pragma once

#include <span>
#include <string>

namespace movira::host {

// The raw-data view of a file's first bytes: three columns of 16 bytes a line, lines separated
// by "\n".
struct HexView {
    std::string offsets;  // "00000000", "00000010", ...
    std::string data;     // "4D 5A 90 00 ..."
    std::string text;     // printable ASCII as itself, every other byte as "."
};

inline constexpr size_t HexViewBytes = 256;
inline constexpr size_t HexViewBytesPerLine = 16;

HexView makeHexView(std::span<const unsigned char> bytes);

}  // namespace movira::host
