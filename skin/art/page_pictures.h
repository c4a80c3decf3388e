#pragma once

#include "skin/art/canvas.h"

namespace movira {

// The 181 by 118 pictures of the pages shown instead of playback.
void drawFailedPicture(Canvas& canvas);
void drawTooBigPicture(Canvas& canvas);

}  // namespace movira
