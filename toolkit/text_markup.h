#pragma once

#include <string>
#include <string_view>

namespace movira::toolkit {

// Turns a label's small markup into pango markup. Tags start with "<" or "{": b (bold),
// u (underline), c #AARRGGBB or c #RRGGBB (colour), each closed by its "/" form, and n (line
// break). Everything else between the brackets is dropped, so no tag can load anything; all
// other text is escaped.
std::string markupToPango(std::string_view text);

// Escapes plain text for pango markup.
std::string escapeMarkup(std::string_view text);

}  // namespace movira::toolkit
