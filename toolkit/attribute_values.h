#pragma once

#include "toolkit/geometry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Parsers for the value forms that layout attributes use.
namespace movira::toolkit {

// 0xAARRGGBB
using Color = std::uint32_t;

int parseInt(std::string_view text, int fallback = 0);
bool parseBool(std::string_view text);
// "#AARRGGBB" or "#RRGGBB" (opaque); anything else is transparent.
Color parseColor(std::string_view text);
// "l,t,r,b"; missing numbers are 0.
Edges parseEdges(std::string_view text);
Rect parseRect(std::string_view text);
// "w,h"
Size parseSize(std::string_view text);

// An attribute list as styles and defaults carry it: name="value" name2='value2' ...
std::vector<std::pair<std::string, std::string>> parseAttributeList(std::string_view text);

}  // namespace movira::toolkit
