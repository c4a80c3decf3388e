#pragma once

#include <cairo.h>

#include <cstdint>

namespace movira {

// A colour written as 0xAARRGGBB, the form the layouts use.
struct Colour {
    std::uint32_t argb;
};

inline void setColour(cairo_t* cr, Colour colour)
{
    auto channel = [&](int shift) { return ((colour.argb >> shift) & 0xFF) / 255.0; };
    cairo_set_source_rgba(cr, channel(16), channel(8), channel(0), channel(24));
}

// The light skin: calm blue accent (the time label's blue), dark grey glyphs on light bands,
// white glyphs on blue or dark ones.
namespace palette {
inline constexpr Colour Accent{0xFF1372FF};
inline constexpr Colour AccentHot{0xFF3D8BFF};
inline constexpr Colour AccentDeep{0xFF0A55CC};
inline constexpr Colour Glyph{0xFF4E525C};
inline constexpr Colour White{0xFFFFFFFF};
inline constexpr Colour HoverFill{0xFFE9ECF2};
inline constexpr Colour Danger{0xFFE5484D};
inline constexpr Colour DangerDeep{0xFFC4343A};
inline constexpr Colour Track{0xFFF5F6F9};
inline constexpr Colour RingTrack{0xFFE1E6F0};
inline constexpr Colour Paper{0xFFFFFFFF};
inline constexpr Colour PaperEdge{0xFFC9D3E6};
inline constexpr Colour PaperLine{0xFFDCE3F0};
inline constexpr Colour Backdrop{0xFFEEF3FC};
inline constexpr Colour Ground{0x1A1E3A6E};
inline constexpr Colour Confetti{0x471372FF};
inline constexpr Colour ScrollTrack{0xFFEEF0F4};
inline constexpr Colour ScrollThumb{0xFFC3C8D2};
inline constexpr Colour ScrollThumbHot{0xFFA6ACB8};
inline constexpr Colour ScrollThumbPushed{0xFF8A919F};
inline constexpr Colour Shadow{0xFF18223A};
}  // namespace palette

}  // namespace movira
