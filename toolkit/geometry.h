#pragma once

#include "platform/window_handle.h"

#include <algorithm>

namespace movira::toolkit {

// Control geometry is in window client coordinates; the platform's rectangle serves for both.
using Point = platform::Point;
using Rect = platform::Rect;

enum class Align { Start, Center, End };

using Size = platform::Size;

// Four widths around a box: margins, insets, nine-slice corners.
struct Edges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    Rect shrink(const Rect& r) const { return {r.left + left, r.top + top, r.right - right, r.bottom - bottom}; }
    friend bool operator==(const Edges&, const Edges&) = default;
};

inline bool isEmpty(const Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

inline Rect intersect(const Rect& a, const Rect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

inline Rect offset(const Rect& r, int dx, int dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Where a box of `size` starts in a space of `space` from `spaceStart` for an alignment.
inline int alignedStart(int spaceStart, int space, int size, Align align)
{
    switch (align) {
    case Align::Center:
        return spaceStart + (space - size) / 2;
    case Align::End:
        return spaceStart + space - size;
    case Align::Start:
        break;
    }
    return spaceStart;
}

}  // namespace movira::toolkit
