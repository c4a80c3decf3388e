// The pictures of the "preview" folder: title-bar buttons, the control bar's icons and slider
// parts, the recover button, the failure and too-large page pictures and the replay button.
#include "skin/art/page_pictures.h"
#include "skin/art/palette.h"
#include "skin/art/shapes.h"
#include "skin/art/skin_images.h"

#include <array>
#include <cmath>
#include <numbers>

namespace movira {
namespace {

constexpr double Pi = std::numbers::pi;

enum class ButtonState { Normal, Hot, Pushed };

// Title-bar buttons are 30 by 30 with a rounded plate that appears under the pointer.
void drawPlate(cairo_t* cr, Colour colour)
{
    roundedRect(cr, {3, 3, 24, 24}, 4);
    setColour(cr, colour);
    cairo_fill(cr);
}

void drawCloseButton(Canvas& canvas, ButtonState state)
{
    cairo_t* cr = canvas.context();
    if (state != ButtonState::Normal) {
        drawPlate(cr, state == ButtonState::Hot ? palette::Danger : palette::DangerDeep);
    }
    cairo_move_to(cr, 10.5, 10.5);
    cairo_line_to(cr, 19.5, 19.5);
    cairo_move_to(cr, 19.5, 10.5);
    cairo_line_to(cr, 10.5, 19.5);
    setColour(cr, state == ButtonState::Normal ? palette::Glyph : palette::White);
    strokeRound(cr, 1.5);
}

void drawMaximizeButton(Canvas& canvas, ButtonState state)
{
    cairo_t* cr = canvas.context();
    if (state == ButtonState::Hot) {
        drawPlate(cr, palette::HoverFill);
    }
    roundedRect(cr, {10.5, 10.5, 9, 9}, 1.5);
    setColour(cr, palette::Glyph);
    strokeRound(cr, 1.5);
}

void drawRestoreButton(Canvas& canvas, ButtonState state)
{
    cairo_t* cr = canvas.context();
    if (state == ButtonState::Hot) {
        drawPlate(cr, palette::HoverFill);
    }
    roundedRect(cr, {10.5, 12.5, 7, 7}, 1.5);
    cairo_move_to(cr, 12.5, 12.5);
    cairo_line_to(cr, 12.5, 10.5);
    cairo_line_to(cr, 19.5, 10.5);
    cairo_line_to(cr, 19.5, 17.5);
    cairo_line_to(cr, 17.5, 17.5);
    setColour(cr, palette::Glyph);
    strokeRound(cr, 1.5);
}

// Play and pause share an 18 by 18 blue disc, the bar's main action.
void drawActionDisc(cairo_t* cr)
{
    cairo_arc(cr, 9, 9, 9, 0, 2 * Pi);
    setColour(cr, palette::Accent);
    cairo_fill(cr);
    setColour(cr, palette::White);
}

void drawPause(Canvas& canvas)
{
    cairo_t* cr = canvas.context();
    drawActionDisc(cr);
    roundedRect(cr, {5.75, 5.5, 2.25, 7}, 1);
    roundedRect(cr, {10, 5.5, 2.25, 7}, 1);
    cairo_fill(cr);
}

void drawPlay(Canvas& canvas)
{
    cairo_t* cr = canvas.context();
    drawActionDisc(cr);
    polygon(cr, {{7.5, 5.5}, {12.5, 9}, {7.5, 12.5}});
    cairo_fill_preserve(cr);
    strokeRound(cr, 1.0);
}

// The 11 by 8 skip glyphs: two triangles pointing the way of the jump.
void drawSkip(Canvas& canvas, bool forward)
{
    cairo_t* cr = canvas.context();
    const auto x = [forward](double value) { return forward ? 11.0 - value : value; };
    polygon(cr, {{x(0.5), 4}, {x(5.5), 0.5}, {x(5.5), 7.5}});
    polygon(cr, {{x(5.5), 4}, {x(10.5), 0.5}, {x(10.5), 7.5}});
    setColour(cr, palette::Glyph);
    cairo_fill(cr);
}

// A 12 by 10 speaker with two sound waves.
void drawSpeaker(cairo_t* cr)
{
    setColour(cr, palette::Glyph);
    polygon(cr, {{0.5, 3.5}, {3, 3.5}, {6.25, 0.75}, {6.25, 9.25}, {3, 6.5}, {0.5, 6.5}});
    cairo_fill(cr);
}

void drawVoice(Canvas& canvas)
{
    cairo_t* cr = canvas.context();
    drawSpeaker(cr);
    for (const double radius : {2.4, 4.6}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 6.25, 5, radius, -0.28 * Pi, 0.28 * Pi);
    }
    strokeRound(cr, 1.1);
}

// The speaker without its sound waves, a cross in their place: the sound is off.
void drawVoiceMuted(Canvas& canvas)
{
    cairo_t* cr = canvas.context();
    drawSpeaker(cr);
    cairo_move_to(cr, 8, 3);
    cairo_line_to(cr, 11.5, 6.5);
    cairo_move_to(cr, 11.5, 3);
    cairo_line_to(cr, 8, 6.5);
    strokeRound(cr, 1.1);
}

// Slider parts are stretched along the slider, so the track and the fill are flat bands.
void fillBand(Canvas& canvas, Colour colour)
{
    cairo_t* cr = canvas.context();
    cairo_rectangle(cr, 0, 0, canvas.width(), canvas.height());
    setColour(cr, colour);
    cairo_fill(cr);
}

void drawThumb(Canvas& canvas)
{
    cairo_t* cr = canvas.context();
    cairo_arc(cr, 2, 2, 2, 0, 2 * Pi);
    setColour(cr, palette::AccentDeep);
    cairo_fill(cr);
}

void drawRecoverButton(Canvas& canvas, ButtonState state)
{
    cairo_t* cr = canvas.context();
    roundedRect(cr, {0, 0, double(canvas.width()), double(canvas.height())}, 4);
    setColour(cr, state == ButtonState::Hot ? palette::AccentHot : palette::Accent);
    cairo_fill(cr);
}

// The 45 by 45 replay button sits on the black end-of-playback panel: a white ring around a
// circular arrow turning back to the start, with a small play triangle inside.
void drawReplay(Canvas& canvas)
{
    cairo_t* cr = canvas.context();
    constexpr double Centre = 22.5;
    cairo_arc(cr, Centre, Centre, 21, 0, 2 * Pi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);

    // The arc runs counter-clockwise from the upper left round to the top, where the arrowhead
    // points left into the gap.
    constexpr double Radius = 11;
    constexpr double Start = 7 * Pi / 6;
    constexpr double End = -Pi / 2;
    setColour(cr, palette::White);
    cairo_arc_negative(cr, Centre, Centre, Radius, Start, End + 0.3);
    strokeRound(cr, 2.0);
    const Point end{Centre + Radius * std::cos(End), Centre + Radius * std::sin(End)};
    const Point along{std::sin(End), -std::cos(End)};
    const Point outward{std::cos(End), std::sin(End)};
    polygon(cr, {{end.x + along.x * 3, end.y + along.y * 3},
                 {end.x - along.x * 2.5 + outward.x * 4, end.y - along.y * 2.5 + outward.y * 4},
                 {end.x - along.x * 2.5 - outward.x * 4, end.y - along.y * 2.5 - outward.y * 4}});
    cairo_fill_preserve(cr);
    strokeRound(cr, 1.0);

    polygon(cr, {{20.5, 19}, {26, 22.5}, {20.5, 26}});
    cairo_fill_preserve(cr);
    strokeRound(cr, 1.0);
}

constexpr auto Images = std::to_array<SkinImage>({
    {"preview/closebtn.png", 30, 30, [](Canvas& c) { drawCloseButton(c, ButtonState::Normal); }},
    {"preview/closebtn-h.png", 30, 30, [](Canvas& c) { drawCloseButton(c, ButtonState::Hot); }},
    {"preview/closebtn-p.png", 30, 30, [](Canvas& c) { drawCloseButton(c, ButtonState::Pushed); }},
    {"preview/maxbtn.png", 30, 30, [](Canvas& c) { drawMaximizeButton(c, ButtonState::Normal); }},
    {"preview/maxbtn-h.png", 30, 30, [](Canvas& c) { drawMaximizeButton(c, ButtonState::Hot); }},
    {"preview/restorebtn.png", 30, 30, [](Canvas& c) { drawRestoreButton(c, ButtonState::Normal); }},
    {"preview/restorebtn-h.png", 30, 30, [](Canvas& c) { drawRestoreButton(c, ButtonState::Hot); }},
    {"preview/pause.png", 18, 18, drawPause},
    {"preview/Play.png", 18, 18, drawPlay},
    {"preview/Back.png", 11, 8, [](Canvas& c) { drawSkip(c, false); }},
    {"preview/advance.png", 11, 8, [](Canvas& c) { drawSkip(c, true); }},
    {"preview/prog-bk.png", 8, 4, [](Canvas& c) { fillBand(c, palette::Track); }},
    {"preview/prog.png", 8, 4, [](Canvas& c) { fillBand(c, palette::Accent); }},
    {"preview/dot.png", 4, 4, drawThumb},
    {"preview/voice.png", 12, 10, drawVoice},
    {"preview/voice-mute.png", 12, 10, drawVoiceMuted},
    {"preview/recoverBtn-n.png", 120, 36, [](Canvas& c) { drawRecoverButton(c, ButtonState::Normal); }},
    {"preview/recoverBtn-h.png", 120, 36, [](Canvas& c) { drawRecoverButton(c, ButtonState::Hot); }},
    {"preview/preview_failed.png", 181, 118, drawFailedPicture},
    {"preview/preview_toobig_2g.png", 181, 118, drawTooBigPicture},
    {"preview/rebroadcast.png", 45, 45, drawReplay},
});

}  // namespace

std::span<const SkinImage> previewImages()
{
    return Images;
}

}  // namespace movira
