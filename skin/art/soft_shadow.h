#pragma once

#include "skin/art/canvas.h"
#include "skin/art/palette.h"

namespace movira {

// The drop shadow around a window, laid out for 9-slice drawing: the window stands `spread`
// pixels inside the image's edges, the corner cells are `corner` pixels, and the middle rows and
// columns carry the shadow of a long straight edge so that stretching them stays true. The part
// under the window is fully transparent.
struct ShadowShape {
    int spread;
    int corner;
    double radius;
    double blur;
    double offsetY;
    double opacity;
    Colour colour;
};

void drawNineSliceShadow(Canvas& canvas, const ShadowShape& shape);

} // namespace movira
