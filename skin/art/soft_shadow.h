#pragma once

#include "skin/art/canvas.h"
#include "skin/art/palette.h"

namespace movira {

// The drop shadow around a window, for 9-slice drawing: the window stands `spread` pixels inside
// the image's edges and covers the rest, which stays fully transparent. The shadow is cast by the
// window's shape moved down by `offsetY`, with round corners of `radius`, and fades like a blurred
// edge with the given softness (the blur's standard deviation).
struct ShadowShape {
    double spread;
    double radius;
    double softness;
    double offsetY;
    double opacity;
    Colour colour;
};

// The corner cells of the 9-slice must exceed `spread` by at least radius + offsetY: every row and
// column past a corner's arc then holds the straight-edge shadow, so stretching the middle cells
// leaves no seam.
void drawNineSliceShadow(Canvas& canvas, const ShadowShape& shape);

}  // namespace movira
