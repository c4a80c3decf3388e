#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include <SDL/SDL.h>

namespace movira {

struct OverlayFree {
    void operator()(SDL_Overlay* overlay) const { SDL_FreeYUVOverlay(overlay); }
};
using OverlayPtr = std::unique_ptr<SDL_Overlay, OverlayFree>;

// One entry of the picture ring: a decoded picture converted into a YV12 overlay.
// The decoder fills the slot at the ring's write index; the refresh reads the one at its read index.
struct PictureSlot {
    double pts = NAN;    // seconds; NaN when the picture has no timestamp
    int64_t pos = -1;    // byte position of the packet, -1 when unknown
    OverlayPtr overlay;  // kept while the picture size stays the same
    int width = 0;       // the size the overlay was made for
    int height = 0;
    int serial = 0;     // video queue serial of the packet
    int aspectNum = 0;  // sample aspect ratio, numerator 0 when unknown
    int aspectDen = 1;
};

}  // namespace movira
