// The shared pictures of the "common" folder: the main window's shadow, the loading ring and the
// scroll-bar sprites.
#include "skin/art/palette.h"
#include "skin/art/shapes.h"
#include "skin/art/skin_images.h"
#include "skin/art/soft_shadow.h"

#include <algorithm>
#include <array>
#include <numbers>

namespace movira {
namespace {

constexpr double Pi = std::numbers::pi;

// The main window draws this with a shadow size of 25 and 9-slice corners of 30, which leaves
// 5 pixels for the corner's radius and the downward offset.
void drawShadow(Canvas& canvas)
{
    drawNineSliceShadow(canvas, {.spread = 25,
                                 .radius = 3.0,
                                 .softness = 8.0,
                                 .offsetY = 2.0,
                                 .opacity = 0.22,
                                 .colour = palette::Shadow});
}

void drawLoadingRing(Canvas& canvas)
{
    cairo_t* cr = canvas.context();
    const double centre = canvas.width() / 2.0;
    const double radius = centre - 6.0;
    cairo_arc(cr, centre, centre, radius, 0, 2 * Pi);
    setColour(cr, palette::RingTrack);
    strokeRound(cr, 5.0);
    cairo_arc(cr, centre, centre, radius, -Pi / 2, Pi / 6);
    setColour(cr, palette::Accent);
    strokeRound(cr, 5.0);
}

// A sprite cell: a pill inset by one pixel, so that its round ends stay inside the 4-pixel corners
// that the scroll bars keep unstretched.
void drawScrollPill(cairo_t* cr, Rect cell, Colour colour)
{
    const Rect pill{cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 2};
    roundedRect(cr, pill, std::min(pill.width, pill.height) / 2.0);
    setColour(cr, colour);
    cairo_fill(cr);
}

constexpr std::array<Colour, 3> ThumbStates{palette::ScrollThumb, palette::ScrollThumbHot, palette::ScrollThumbPushed};

// Track at 0,0,8,60; thumbs normal, hot and pushed at 0,60 / 8,60 / 16,60, each 8 by 40.
void drawVerticalScrollBar(Canvas& canvas)
{
    cairo_t* cr = canvas.context();
    drawScrollPill(cr, {0, 0, 8, 60}, palette::ScrollTrack);
    for (int state = 0; state < 3; ++state) {
        drawScrollPill(cr, {8.0 * state, 60, 8, 40}, ThumbStates[state]);
    }
}

// Track at 0,0,32,8; thumbs normal, hot and pushed at 32,0 / 32,8 / 32,16, each 32 by 8.
void drawHorizontalScrollBar(Canvas& canvas)
{
    cairo_t* cr = canvas.context();
    drawScrollPill(cr, {0, 0, 32, 8}, palette::ScrollTrack);
    for (int state = 0; state < 3; ++state) {
        drawScrollPill(cr, {32, 8.0 * state, 32, 8}, ThumbStates[state]);
    }
}

constexpr auto Images = std::to_array<SkinImage>({
    {"common/shadow2.png", 64, 64, drawShadow},
    {"common/loading.png", 64, 64, drawLoadingRing},
    {"common/vscrollbar.png", 24, 100, drawVerticalScrollBar},
    {"common/hscrollbar.png", 64, 24, drawHorizontalScrollBar},
});

}  // namespace

std::span<const SkinImage> commonImages()
{
    return Images;
}

}  // namespace movira
