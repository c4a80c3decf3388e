#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace movira {

// One 8-bit plane of a YUV 4:2:0 picture.
struct PicturePlane {
    uint8_t* pixels = nullptr;
    int pitch = 0;
};

// The three planes in YUV order (an overlay in YV12 keeps V before U; callers reorder).
struct PicturePlanes {
    PicturePlane y;
    PicturePlane u;
    PicturePlane v;
};

// An RGBA palette entry (A 24-31, R 16-23, G 8-15, B 0-7) as YUVA (A, Y, Cb, Cr in the same
// byte positions), BT.601 studio range in 10-bit fixed point.
uint32_t convertPaletteEntry(uint32_t rgba);

// Rewrites every palette entry of every rectangle of a bitmap subtitle as YUVA, once, so that
// blending needs no colour conversion.
void convertSubtitlePalette(AVSubtitle& subtitle);

// Blends one bitmap rectangle with a YUVA palette into a picture of imageWidth × imageHeight,
// moving the rectangle inside the picture (and cutting it to the picture's size) when it does not fit.
void blendSubtitleRect(const PicturePlanes& picture, const AVSubtitleRect& rect, int imageWidth, int imageHeight);

// The size of the decoded picture, in which subtitle rectangles are placed, and the size of the
// image it was scaled to.
struct SubtitleCanvas {
    int pictureWidth;
    int pictureHeight;
    int width;
    int height;
};

// Blends the rectangle into the scaled image at its place and size scaled alike (each pixel takes
// the nearest palette index of the bitmap); as blendSubtitleRect when the sizes agree.
void blendScaledSubtitleRect(const PicturePlanes& image, const AVSubtitleRect& rect, const SubtitleCanvas& canvas);

}  // namespace movira
