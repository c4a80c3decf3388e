#pragma once

#include <algorithm>

namespace movira::toolkit {

enum class Align { Start, Center, End };

struct Point {
    int x = 0;
    int y = 0;
};

struct Size {
    int width = 0;
    int height = 0;
};

// Left and top inclusive, right and bottom exclusive, in window client coordinates.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect intersected(const Rect& o) const
    {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Four widths around a box: margins, insets, nine-slice corners.
struct Edges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    Rect shrink(const Rect& r) const { return {r.left + left, r.top + top, r.right - right, r.bottom - bottom}; }
    friend bool operator==(const Edges&, const Edges&) = default;
};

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
