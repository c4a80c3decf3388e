#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/sub/subtitle_blend.h"

namespace movira {
namespace {

constexpr uint32_t yuva(int a, int y, int u, int v)
{
    return uint32_t(a) << 24 | uint32_t(y) << 16 | uint32_t(u) << 8 | uint32_t(v);
}

struct PaletteCase {
    uint32_t rgba;
    uint32_t expected;
};

class PaletteConversion : public testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteConversion, GivesStudioRangeYuvaWithAlphaKept)
{
    EXPECT_EQ(convertPaletteEntry(GetParam().rgba), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Bt601, PaletteConversion,
                         testing::Values(PaletteCase{0xFFFFFFFF, yuva(255, 235, 128, 128)},  // white
                                         PaletteCase{0xFF000000, yuva(255, 16, 128, 128)},   // black
                                         PaletteCase{0xFFFF0000, yuva(255, 81, 90, 240)},    // red
                                         PaletteCase{0x80FF0000, yuva(128, 81, 90, 240)},    // alpha kept
                                         PaletteCase{0x000000FF, yuva(0, 41, 240, 110)}));   // blue

// A picture of three planes filled with one value each, and a one-colour rectangle.
struct Canvas {
    Canvas(int w, int h, uint8_t y, uint8_t uv)
        : width(w), height(h), luma(size_t(w * h), y), cb(size_t(w / 2 * (h / 2)), uv), cr(size_t(w / 2 * (h / 2)), uv)
    {
    }
    PicturePlanes planes() { return {{luma.data(), width}, {cb.data(), width / 2}, {cr.data(), width / 2}}; }
    int lumaAt(int x, int y) const { return luma[size_t(y * width + x)]; }
    int cbAt(int bx, int by) const { return cb[size_t(by * (width / 2) + bx)]; }

    int width, height;
    std::vector<uint8_t> luma, cb, cr;
};

struct FilledRect {
    FilledRect(int x, int y, int w, int h, uint32_t entry) : indices(size_t(w * h), 1)
    {
        palette[1] = entry;
        rect.x = x;
        rect.y = y;
        rect.w = w;
        rect.h = h;
        rect.nb_colors = 2;
        rect.data[0] = indices.data();
        rect.linesize[0] = w;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
    }
    AVSubtitleRect rect{};
    std::vector<uint8_t> indices;
    uint32_t palette[256]{};
};

TEST(BlendSubtitleRect, MovesARectanglePastTheRightEdgeBackInside)
{
    Canvas canvas(1920, 4, 16, 128);
    FilledRect sub(1900, 0, 100, 2, yuva(255, 235, 128, 128));
    blendSubtitleRect(canvas.planes(), sub.rect, canvas.width, canvas.height);
    EXPECT_EQ(canvas.lumaAt(1819, 0), 16);
    EXPECT_EQ(canvas.lumaAt(1820, 0), 235);
    EXPECT_EQ(canvas.lumaAt(1919, 1), 235);
    EXPECT_EQ(canvas.lumaAt(1919, 2), 16);
}

TEST(BlendSubtitleRect, CutsARectangleWiderAndTallerThanThePictureAtTheOrigin)
{
    Canvas canvas(32, 8, 16, 128);
    FilledRect sub(10, 5, 40, 20, yuva(255, 235, 128, 128));
    blendSubtitleRect(canvas.planes(), sub.rect, canvas.width, canvas.height);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            ASSERT_EQ(canvas.lumaAt(x, y), 235) << x << "," << y;
}

TEST(BlendSubtitleRect, MixesLumaByAlpha)
{
    Canvas canvas(8, 8, 100, 128);
    FilledRect sub(2, 2, 2, 2, yuva(128, 200, 128, 128));
    blendSubtitleRect(canvas.planes(), sub.rect, canvas.width, canvas.height);
    EXPECT_EQ(canvas.lumaAt(2, 2), (100 * 127 + 200 * 128) / 255);
    EXPECT_EQ(canvas.lumaAt(1, 2), 100);
}

// A 3 × 3 opaque rectangle at (1, 1): the corner block holds one of its pixels, the edge blocks
// two, the inner block four; the alpha sum is divided by four in every case.
TEST(BlendSubtitleRect, WeighsChromaByThePixelsInEachBlock)
{
    Canvas canvas(8, 8, 16, 100);
    FilledRect sub(1, 1, 3, 3, yuva(255, 16, 200, 200));
    blendSubtitleRect(canvas.planes(), sub.rect, canvas.width, canvas.height);
    EXPECT_EQ(canvas.cbAt(0, 0), (100 * 1 * (255 - 63) + 200 * 63) / 255);    // k = 1
    EXPECT_EQ(canvas.cbAt(1, 0), (100 * 2 * (255 - 127) + 400 * 127) / 510);  // k = 2, row
    EXPECT_EQ(canvas.cbAt(0, 1), (100 * 2 * (255 - 127) + 400 * 127) / 510);  // k = 2, column
    EXPECT_EQ(canvas.cbAt(1, 1), 200);                                        // k = 4
    EXPECT_EQ(canvas.cbAt(2, 2), 100);                                        // untouched
}

TEST(ConvertSubtitlePalette, RewritesEveryColourOfEveryRectangle)
{
    FilledRect first(0, 0, 1, 1, 0xFFFFFFFF);
    FilledRect second(0, 0, 1, 1, 0xFFFF0000);
    first.palette[0] = 0xFF000000;
    AVSubtitleRect* rects[] = {&first.rect, &second.rect};
    AVSubtitle subtitle{};
    subtitle.num_rects = 2;
    subtitle.rects = rects;
    convertSubtitlePalette(subtitle);
    EXPECT_EQ(first.palette[0], yuva(255, 16, 128, 128));
    EXPECT_EQ(first.palette[1], yuva(255, 235, 128, 128));
    EXPECT_EQ(second.palette[1], yuva(255, 81, 90, 240));
    EXPECT_EQ(first.palette[2], 0u);  // beyond the rectangle's colour count
}

// The picture was 320 × 240 and is shown smaller, each side scaled on its own (a picture of
// non-square pixels is shown wider or taller than it was decoded): the subtitle lands at its
// place and size scaled alike, across by the widths and down by the heights, and its two-colour
// bitmap keeps its left and right halves.
struct ScaledCase {
    int width;
    int height;
};

class BlendScaledSubtitleRect : public testing::TestWithParam<ScaledCase> {};

TEST_P(BlendScaledSubtitleRect, PlacesAndSizesTheRectangleAsThePicture)
{
    const auto [width, height] = GetParam();
    Canvas image(width, height, 16, 128);
    FilledRect sub(80, 200, 160, 24, yuva(255, 235, 128, 128));
    sub.palette[2] = yuva(255, 100, 128, 128);
    for (int row = 0; row < 24; ++row)
        std::fill_n(sub.indices.begin() + row * 160 + 80, 80, 2);
    blendScaledSubtitleRect(image.planes(), sub.rect, {320, 240, width, height});
    auto across = [width](int x) { return x * width / 320; };
    auto down = [height](int y) { return y * height / 240; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= across(80) && x < across(240) && y >= down(200) && y < down(224);
            const int expected = !inside ? 16 : x < across(160) ? 235 : 100;
            ASSERT_EQ(image.lumaAt(x, y), expected) << "at " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlendScaledSubtitleRect,
                         testing::Values(ScaledCase{160, 120}, ScaledCase{320, 120}, ScaledCase{160, 240},
                                         ScaledCase{240, 60}),
                         [](const testing::TestParamInfo<ScaledCase>& tested) {
                             return std::to_string(tested.param.width) + "x" + std::to_string(tested.param.height);
                         });

}  // namespace
}  // namespace movira
