/*
 * Draws palette-based subtitle bitmaps into 8-bit YUV 4:2:0 pictures in place. The palette has to
 * be converted before the first blend, because the blending code reads each entry as alpha, Y, U
 * and V without checking. A blend first fits the rectangle into the picture, then mixes luma pixel
 * by pixel and chroma block by block. When the image was scaled from the decoded picture, the
 * index bitmap is resampled first and then takes the same path.
 */
#include "engine/sub/subtitle_blend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace movira {
namespace {

struct Yuva {
    int a, y, u, v;
};

Yuva unpack(uint32_t entry)
{
    return {int(entry >> 24), int((entry >> 16) & 0xff), int((entry >> 8) & 0xff), int(entry & 0xff)};
}

// Copied with memcpy because the palette is a byte array that need not be aligned for uint32_t.
// The index is not checked, so it must lie inside the palette's storage.
uint32_t paletteEntry(const AVSubtitleRect& rect, int index)
{
    uint32_t entry;
    std::memcpy(&entry, rect.data[1] + 4 * index, sizeof entry);
    return entry;
}

uint32_t pixelEntry(const AVSubtitleRect& rect, int column, int row)
{
    return paletteEntry(rect, rect.data[0][row * rect.linesize[0] + column]);
}

struct ClippedRect {
    int x, y, w, h;
};

// The size is cut before the position, so that for a non-negative image size the upper bounds of x
// and y cannot fall below zero. In a 640 wide image, a rectangle 100 wide at x = 600 moves to x =
// 540, and one 700 wide is cut to 640 at x = 0, losing its right-hand columns.
ClippedRect clip(const AVSubtitleRect& rect, int imageWidth, int imageHeight)
{
    ClippedRect c{};
    c.w = std::clamp(rect.w, 0, std::max(imageWidth, 0));
    c.h = std::clamp(rect.h, 0, std::max(imageHeight, 0));
    c.x = std::clamp(rect.x, 0, imageWidth - c.w);
    c.y = std::clamp(rect.y, 0, imageHeight - c.h);
    return c;
}

void blendLuma(const PicturePlane& plane, const AVSubtitleRect& rect, const ClippedRect& c)
{
    for (int j = 0; j < c.h; ++j) {
        uint8_t* row = plane.pixels + (c.y + j) * plane.pitch + c.x;
        for (int i = 0; i < c.w; ++i) {
            const Yuva p = unpack(pixelEntry(rect, i, j));
            // Alpha 0 keeps the picture and 255 replaces it. Picture 100, subtitle 200 and alpha
            // 128 give (100 * 127 + 200 * 128) / 255 = 150.
            row[i] = uint8_t((row[i] * (255 - p.a) + p.y * p.a) / 255);
        }
    }
}

// One chroma sample covers a 2 × 2 block of picture pixels; blocks at the rectangle's edges hold
// only k = 1 or 2 of its pixels, and their alpha sum is still divided by four.
void blendChromaBlock(const PicturePlanes& picture, const AVSubtitleRect& rect, const ClippedRect& c, int blockX,
                      int blockY)
{
    int k = 0, sumA = 0, sumU = 0, sumV = 0;
    for (int py = 2 * blockY; py < 2 * blockY + 2; ++py) {
        for (int px = 2 * blockX; px < 2 * blockX + 2; ++px) {
            if (px < c.x || px >= c.x + c.w || py < c.y || py >= c.y + c.h)
                continue;
            const Yuva p = unpack(pixelEntry(rect, px - c.x, py - c.y));
            ++k;
            sumA += p.a;
            sumU += p.u;
            sumV += p.v;
        }
    }
    const int alpha = sumA >> 2;
    uint8_t& u = picture.u.pixels[blockY * picture.u.pitch + blockX];
    uint8_t& v = picture.v.pixels[blockY * picture.v.pitch + blockX];
    // sumU holds k values, so the old sample is weighted by k as well and the divisor is 255 * k.
    // One pixel of alpha 255 and U 200 over a sample of 128 has alpha 255 >> 2 = 63 and gives (128
    // * 192 + 200 * 63) / 255 = 145. The block must touch the rectangle, or k = 0 would divide by
    // zero.
    u = uint8_t((u * k * (255 - alpha) + sumU * alpha) / (255 * k));
    v = uint8_t((v * k * (255 - alpha) + sumV * alpha) / (255 * k));
}

}  // namespace

// The luma offset 16896 is 16 * 1024 for the black level plus 512 for rounding: black becomes 16,
// and white becomes (879 * 255 + 16896) >> 10 = 235.
uint32_t convertPaletteEntry(uint32_t rgba)
{
    const int a = int(rgba >> 24);
    const int r = int((rgba >> 16) & 0xff);
    const int g = int((rgba >> 8) & 0xff);
    const int b = int(rgba & 0xff);
    // Right shifts of negative values round toward minus infinity (C++20 defines them so).
    const int y = (263 * r + 516 * g + 100 * b + 16896) >> 10;
    // The three factors add up to zero, here and for v, so any grey lands on the neutral value
    // 128.
    const int u = ((-152 * r - 298 * g + 450 * b + 511) >> 10) + 128;
    const int v = ((450 * r - 377 * g - 73 * b + 511) >> 10) + 128;
    return uint32_t(a) << 24 | uint32_t(y) << 16 | uint32_t(u) << 8 | uint32_t(v);
}

// Works in place, so a second pass over the same subtitle would misread YUVA entries as RGBA and
// spoil the colours.
void convertSubtitlePalette(AVSubtitle& subtitle)
{
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        AVSubtitleRect& rect = *subtitle.rects[i];
        for (int colour = 0; colour < rect.nb_colors && rect.data[1]; ++colour) {
            const uint32_t entry = convertPaletteEntry(paletteEntry(rect, colour));
            std::memcpy(rect.data[1] + 4 * colour, &entry, sizeof entry);
        }
    }
}

void blendSubtitleRect(const PicturePlanes& picture, const AVSubtitleRect& rect, int imageWidth, int imageHeight)
{
    const ClippedRect c = clip(rect, imageWidth, imageHeight);
    // An empty rectangle has to stop here: with c.x = 0 and c.w = 0 the chroma loop's bound (0 -
    // 1) / 2 truncates to 0, so a block without pixels would still be visited.
    if (c.w == 0 || c.h == 0 || !rect.data[0] || !rect.data[1])
        return;
    blendLuma(picture.y, rect, c);
    // The last block is included: c.x = 3 and c.w = 4 cover pixels 3 to 6, which lie in blocks 1
    // to 3.
    for (int blockY = c.y / 2; blockY <= (c.y + c.h - 1) / 2; ++blockY)
        for (int blockX = c.x / 2; blockX <= (c.x + c.w - 1) / 2; ++blockX)
            blendChromaBlock(picture, rect, c, blockX, blockY);
}

void blendScaledSubtitleRect(const PicturePlanes& image, const AVSubtitleRect& rect, const SubtitleCanvas& canvas)
{
    if (canvas.pictureWidth <= 0 || canvas.pictureHeight <= 0 || rect.w <= 0 || rect.h <= 0 || !rect.data[0])
        return;
    if (canvas.width == canvas.pictureWidth && canvas.height == canvas.pictureHeight) {
        blendSubtitleRect(image, rect, canvas.width, canvas.height);
        return;
    }
    // The product is taken in 64 bits so that it cannot overflow an int, and the quotient is cut
    // to a whole pixel: x = 100 in a picture 1920 wide becomes 66 in an image 1280 wide.
    auto across = [&](int v) { return int(int64_t{v} * canvas.width / canvas.pictureWidth); };
    auto down = [&](int v) { return int(int64_t{v} * canvas.height / canvas.pictureHeight); };
    AVSubtitleRect scaled{};
    scaled.x = across(rect.x);
    scaled.y = down(rect.y);
    // At least one pixel each way keeps a very thin rectangle visible and the divisions by
    // scaled.w and scaled.h below away from zero.
    scaled.w = std::max(across(rect.w), 1);
    scaled.h = std::max(down(rect.h), 1);
    std::vector<uint8_t> indices(size_t(scaled.w) * scaled.h);
    for (int j = 0; j < scaled.h; ++j) {
        // The division comes before the multiplication by linesize, so the offset always falls on
        // the start of a source row: going from 30 rows to 20, j = 5 reads row 7.
        const uint8_t* row = rect.data[0] + int64_t{j} * rect.h / scaled.h * rect.linesize[0];
        for (int i = 0; i < scaled.w; ++i)
            indices[size_t(j) * scaled.w + i] = row[int64_t{i} * rect.w / scaled.w];
    }
    // The scaled rectangle only borrows its data, the indices from the local vector and the
    // palette from rect, so it must not be freed as a subtitle or used after this call.
    scaled.data[0] = indices.data();
    scaled.linesize[0] = scaled.w;
    scaled.data[1] = rect.data[1];
    scaled.nb_colors = rect.nb_colors;
    blendSubtitleRect(image, scaled, canvas.width, canvas.height);
}

}  // namespace movira
