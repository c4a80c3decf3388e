/*
 * Fits a picture into an area by its display aspect, which displayAspect derives from the slot and
 * replaces with a usable value when the slot's numbers give none. The height is tried first and
 * the width only when that overflows.
 */
#include "engine/video/display_rect.h"

#include <algorithm>
#include <cmath>

namespace movira {
namespace {

float displayAspect(const PictureSlot& slot)
{
    float aspect = 1.0f;
    if (slot.aspectNum != 0 && slot.aspectDen != 0) {
        aspect = float(double(slot.aspectNum) / double(slot.aspectDen));
        if (!(aspect > 0.0f))
            aspect = 1.0f;
    }
    // A picture without a height has no shape; showing it square avoids a division by zero.
    if (slot.width > 0 && slot.height > 0)
        aspect *= float(slot.width) / float(slot.height);
    return aspect;
}

}  // namespace

DisplayRect computeDisplayRect(int areaX, int areaY, int areaWidth, int areaHeight, const PictureSlot& slot)
{
    const float aspect = displayAspect(slot);
    int h = areaHeight;
    int w = int(std::rint(float(h) * aspect)) & ~1;
    // For 16:9 in 640 × 480, the full height would need a width of 852, so the width becomes 640
    // and the height 360, with y at 60.
    if (w > areaWidth) {
        w = areaWidth;
        h = int(std::rint(float(w) / aspect)) & ~1;
    }
    DisplayRect rect;
    rect.x = int16_t(areaX + (areaWidth - w) / 2);
    rect.y = int16_t(areaY + (areaHeight - h) / 2);
    rect.w = uint16_t(std::max(w, 1));
    rect.h = uint16_t(std::max(h, 1));
    return rect;
}

}  // namespace movira
