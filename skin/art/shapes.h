#pragma once

#include <cairo.h>

#include <initializer_list>

namespace movira {

struct Point {
    double x;
    double y;
};

struct Rect {
    double x;
    double y;
    double width;
    double height;
};

// Adds a rectangle with round corners of the given radius to the current path.
void roundedRect(cairo_t* cr, Rect rect, double radius);

// Adds a closed polygon through the points to the current path.
void polygon(cairo_t* cr, std::initializer_list<Point> points);

// A stroke with round ends and joins, the line style of every glyph of the skin.
void strokeRound(cairo_t* cr, double lineWidth);

}  // namespace movira
