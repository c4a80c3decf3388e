#pragma once

#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace movira::toolkit {

// A font as layouts give it. Sizes are pixel heights of the em, as the layouts state them.
struct FontSpec {
    std::string face = "微软雅黑";
    int size = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// The caller owns the result (pango_font_description_free). Layout faces of Windows map to the
// fonts installed here: "微软雅黑" to WenQuanYi Micro Hei, "Courier New" to Liberation Mono.
PangoFontDescription* createFontDescription(const FontSpec& font);

}  // namespace movira::toolkit
