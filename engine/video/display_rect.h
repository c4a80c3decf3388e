#pragma once

#include <cstdint>

#include "engine/video/picture_slot.h"

namespace movira {

struct DisplayRect {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t w = 0;
    uint16_t h = 0;

    bool operator==(const DisplayRect&) const = default;
};

// The largest rectangle of the picture's display aspect (sample aspect × width ÷ height) that fits
// the area, centred in it, with even width and height (at least 1 × 1).
DisplayRect computeDisplayRect(int areaX, int areaY, int areaWidth, int areaHeight, const PictureSlot& slot);

}  // namespace movira
