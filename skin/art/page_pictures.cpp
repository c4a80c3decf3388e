/*
 * Draws the two page pictures out of shared parts. Each picture lays down the stage first, then a
 * sheet of paper, then a coloured mark over the sheet's lower right corner, so later parts cover
 * earlier ones. The parts paint on one cairo context and rely on its state: a plain fill or stroke
 * empties the path for the next part, while the colour stays set.
 */
#include "skin/art/page_pictures.h"

#include "skin/art/palette.h"
#include "skin/art/shapes.h"

#include <numbers>

namespace movira {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double CentreX = 90.5;

// A soft disc behind the scene, the ground's shadow and a few floating dots.
void drawStage(cairo_t* cr)
{
    cairo_arc(cr, CentreX, 58, 50, 0, 2 * Pi);
    setColour(cr, palette::Backdrop);
    cairo_fill(cr);

    cairo_save(cr);
    // The unit circle becomes an ellipse 76 wide and 8 high. Cairo stores path points already
    // transformed, so the restore keeps the shape and only drops the scaling.
    cairo_translate(cr, CentreX, 106);
    cairo_scale(cr, 38, 4);
    cairo_arc(cr, 0, 0, 1, 0, 2 * Pi);
    cairo_restore(cr);
    setColour(cr, palette::Ground);
    cairo_fill(cr);

    setColour(cr, palette::Confetti);
    for (const Point dot : {Point{30, 34}, Point{150, 28}, Point{154, 62}, Point{40, 86}}) {
        // Keeps cairo_arc from joining each dot to the one before it with a line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, dot.x, dot.y, 2.5, 0, 2 * Pi);
    }
    cairo_fill(cr);
}

// A sheet of paper with a folded top-right corner and a few lines of text.
void drawDocument(cairo_t* cr, Rect sheet)
{
    constexpr double Fold = 13;
    constexpr double Round = 3;
    const double right = sheet.x + sheet.width;
    const double bottom = sheet.y + sheet.height;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, sheet.x + Round, sheet.y);
    cairo_line_to(cr, right - Fold, sheet.y);
    cairo_line_to(cr, right, sheet.y + Fold);
    // Each arc first draws a straight line from the current point, which gives the right, bottom
    // and left sides.
    cairo_arc(cr, right - Round, bottom - Round, Round, 0, Pi / 2);
    cairo_arc(cr, sheet.x + Round, bottom - Round, Round, Pi / 2, Pi);
    cairo_arc(cr, sheet.x + Round, sheet.y + Round, Round, Pi, 3 * Pi / 2);
    cairo_close_path(cr);
    setColour(cr, palette::Paper);
    cairo_fill_preserve(cr);
    setColour(cr, palette::PaperEdge);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);

    polygon(cr, {{right - Fold, sheet.y}, {right - Fold, sheet.y + Fold - 2}, {right - 2, sheet.y + Fold}});
    setColour(cr, palette::PaperLine);
    cairo_fill_preserve(cr);
    setColour(cr, palette::PaperEdge);
    strokeRound(cr, 1.5);

    const double left = sheet.x + 9;
    const double lineLengths[] = {sheet.width - 30, sheet.width - 18, sheet.width - 18, sheet.width - 28};
    // For the 50 by 66 sheet at 66,18 the lines start at x 75 and lie at y 40, 48, 56 and 64.
    double y = sheet.y + 22;
    for (const double length : lineLengths) {
        cairo_move_to(cr, left, y);
        cairo_line_to(cr, left + length, y);
        y += 8;
    }
    setColour(cr, palette::PaperLine);
    strokeRound(cr, 3);
}

// "2G" drawn as strokes, so the picture depends on no font; each glyph is 8 wide and 12 high.
void drawTwoGigabytes(cairo_t* cr, Point origin)
{
    // Sets no colour of its own: the strokes take the one the caller left on the context.
    const double x = origin.x;
    const double y = origin.y;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + 4, y + 3.75, 3.75, Pi, 2 * Pi + 0.45);
    cairo_line_to(cr, x + 0.25, y + 12);
    cairo_line_to(cr, x + 8, y + 12);

    const double gx = x + 12.5;
    cairo_save(cr);
    cairo_translate(cr, gx + 4, y + 6);
    cairo_scale(cr, 4, 6);
    cairo_new_sub_path(cr);
    // Runs counter-clockwise from the upper right over the top, left and bottom to the middle of
    // the right side, where the bar turns inward. The scaling is undone before the stroke, or the
    // line would be thicker in one direction.
    cairo_arc_negative(cr, 0, 0, 1, -Pi / 4, 0);
    cairo_restore(cr);
    cairo_line_to(cr, gx + 4.5, y + 6);
    strokeRound(cr, 2);
}

}  // namespace

void drawFailedPicture(Canvas& canvas)
{
    cairo_t* cr = canvas.context();
    drawStage(cr);
    drawDocument(cr, {66, 18, 50, 66});

    constexpr Point Badge{114, 80};
    cairo_arc(cr, Badge.x, Badge.y, 14, 0, 2 * Pi);
    setColour(cr, palette::Danger);
    cairo_fill_preserve(cr);
    setColour(cr, palette::White);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_move_to(cr, Badge.x - 4.5, Badge.y - 4.5);
    cairo_line_to(cr, Badge.x + 4.5, Badge.y + 4.5);
    cairo_move_to(cr, Badge.x + 4.5, Badge.y - 4.5);
    cairo_line_to(cr, Badge.x - 4.5, Badge.y + 4.5);
    strokeRound(cr, 2.5);
}

void drawTooBigPicture(Canvas& canvas)
{
    cairo_t* cr = canvas.context();
    drawStage(cr);
    drawDocument(cr, {62, 14, 56, 74});

    const Rect pill{98, 70, 44, 26};
    roundedRect(cr, pill, pill.height / 2);
    setColour(cr, palette::Accent);
    cairo_fill_preserve(cr);
    setColour(cr, palette::White);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // The glyphs span 20.5, so in the 44 wide pill they start 11.75 in, at x 109.75.
    drawTwoGigabytes(cr, {pill.x + (pill.width - 20.5) / 2, pill.y + 7});
}

}  // namespace movira
