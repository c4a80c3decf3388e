/*
 * Formats the start of a byte sequence as three texts that are filled in step, row by row, so that
 * line n of each describes the same bytes. Empty input gives three empty texts.
 */
#include "tools/preview_host/hex_view.h"

#include <algorithm>
#include <cstdio>

namespace movira::host {

namespace {

// "=" is shown as "." too: the launch parameters cannot carry it inside a value.
char shownCharacter(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x7F && byte != '=' ? char(byte) : '.';
}

}  // namespace

HexView makeHexView(std::span<const unsigned char> bytes)
{
    HexView view;
    bytes = bytes.first(std::min(bytes.size(), HexViewBytes));
    for (size_t line = 0; line < bytes.size(); line += HexViewBytesPerLine) {
        // The break goes before each row but the first, so no text ends in an empty line.
        if (line > 0) {
            view.offsets += '\n';
            view.data += '\n';
            view.text += '\n';
        }
        char field[16];
        std::snprintf(field, sizeof field, "%08zX", line);
        view.offsets += field;
        // The last row may be short: 20 bytes give a second row at offset 00000010 with 4 bytes,
        // without padding.
        auto row = bytes.subspan(line, std::min(HexViewBytesPerLine, bytes.size() - line));
        for (size_t i = 0; i < row.size(); ++i) {
            std::snprintf(field, sizeof field, i == 0 ? "%02X" : " %02X", row[i]);
            view.data += field;
            view.text += shownCharacter(row[i]);
        }
    }
    return view;
}

}  // namespace movira::host
