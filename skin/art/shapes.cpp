/*
 * Path and stroke helpers over cairo. The two path builders only add a closed outline, so several
 * can be gathered before one fill or stroke; the stroke helper paints and empties the path.
 */
#include "skin/art/shapes.h"

#include <numbers>

namespace movira {

void roundedRect(cairo_t* cr, Rect rect, double radius)
{
    const double right = rect.x + rect.width;
    const double bottom = rect.y + rect.height;
    constexpr double Quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    // Clockwise from the top right corner; cairo_arc adds the straight sides between the corners.
    cairo_arc(cr, right - radius, rect.y + radius, radius, -Quarter, 0);
    cairo_arc(cr, right - radius, bottom - radius, radius, 0, Quarter);
    cairo_arc(cr, rect.x + radius, bottom - radius, radius, Quarter, 2 * Quarter);
    cairo_arc(cr, rect.x + radius, rect.y + radius, radius, 2 * Quarter, 3 * Quarter);
    cairo_close_path(cr);
}

void polygon(cairo_t* cr, std::initializer_list<Point> points)
{
    // With no current point, the first cairo_line_to acts as a move.
    cairo_new_sub_path(cr);
    for (const Point point : points) {
        cairo_line_to(cr, point.x, point.y);
    }
    cairo_close_path(cr);
}

void strokeRound(cairo_t* cr, double lineWidth)
{
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

}  // namespace movira
