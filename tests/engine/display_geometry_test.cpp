/*
 * Checks where a picture lands in its area, which strips surround it, how its rows are padded and
 * how large a surface is opened for it. The geometry and padding tests are plain arithmetic on
 * small literal inputs and need no display; slotOf turns a Shape into the PictureSlot the engine
 * takes. Only the DisplayContext tests need SDL, which their fixture starts before each test and
 * quits after it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "engine/video/display_context.h"
#include "engine/video/display_rect.h"
#include "engine/video/video_sink.h"

namespace movira {
namespace {

// The aspect is that of one pixel, not of the whole picture: 720x576 at 16:15 is shown 720 * 16 /
// 15 = 768 wide. The default 0:1 counts as square.
struct Shape {
    int width, height, aspectNum = 0, aspectDen = 1;
};

Shape picture(int width, int height, int aspectNum = 0, int aspectDen = 1)
{
    return {width, height, aspectNum, aspectDen};
}

PictureSlot slotOf(const Shape& shape)
{
    PictureSlot slot;
    slot.width = shape.width;
    slot.height = shape.height;
    slot.aspectNum = shape.aspectNum;
    slot.aspectDen = shape.aspectDen;
    return slot;
}

struct RectCase {
    const char* name;
    int areaX, areaY, areaWidth, areaHeight;
    Shape shape;
    DisplayRect expected;
};

class ComputeDisplayRect : public testing::TestWithParam<RectCase> {};

TEST_P(ComputeDisplayRect, FitsTheDisplayAspectCentred)
{
    const RectCase& c = GetParam();
    const DisplayRect r = computeDisplayRect(c.areaX, c.areaY, c.areaWidth, c.areaHeight, slotOf(c.shape));
    EXPECT_EQ(r, c.expected) << c.name << ": got " << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

// One side fills the area and the other is centred. Letterboxed: 640 * 720 / 1280 = 360 high,
// leaving (480 - 360) / 2 = 60 above. Odd result: a square picture in 1000x101 would be 101 wide,
// so the width drops to 100 and x is (1000 - 100) / 2 = 450, while the height stays 101.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeDisplayRect,
    testing::Values(RectCase{"wide picture letterboxed", 0, 0, 640, 480, picture(1280, 720), {0, 60, 640, 360}},
                    RectCase{"anamorphic pillarboxed", 0, 0, 1000, 576, picture(720, 576, 16, 15), {116, 0, 768, 576}},
                    RectCase{"aspect 0:1 is square", 0, 0, 320, 240, picture(320, 240, 0, 1), {0, 0, 320, 240}},
                    RectCase{"negative aspect is square", 0, 0, 320, 240, picture(320, 240, -4, 3), {0, 0, 320, 240}},
                    RectCase{"area origin added", 10, 20, 640, 480, picture(1280, 720), {10, 80, 640, 360}},
                    RectCase{"odd result made even", 0, 0, 1000, 101, picture(100, 100), {450, 0, 100, 101}},
                    RectCase{"never below one pixel", 0, 0, 1, 1, picture(100, 10), {0, 0, 1, 1}}));

// With no window the output asks for a picture's own size: an area as wide as can be, as high as
// the picture. Only the size counts then; the centred position is of no use.
TEST(ComputeDisplayRect, GivesThePicturesAspectCorrectSizeInAnUnboundedArea)
{
    // The 576 rows limit the size: 576 * 4 / 3 = 768 wide. Multiplying INT_MAX in int would
    // overflow, so a change to the fitting must keep clear of that.
    const DisplayRect r = computeDisplayRect(0, 0, INT_MAX, 576, slotOf(picture(720, 576, 16, 15)));
    EXPECT_EQ(r.w, 768);
    EXPECT_EQ(r.h, 576);
}

TEST(BorderStrips, AreLeftRightTopBottomAroundTheRect)
{
    const auto strips = borderStrips(640, 480, {0, 60, 640, 360});
    const SDL_Rect expected[] = {{0, 0, 0, 480}, {640, 0, 0, 480}, {0, 0, 640, 60}, {0, 420, 640, 60}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(strips[i].x, expected[i].x) << i;
        EXPECT_EQ(strips[i].y, expected[i].y) << i;
        EXPECT_EQ(strips[i].w, expected[i].w) << i;
        EXPECT_EQ(strips[i].h, expected[i].h) << i;
    }
}

struct PaddingCase {
    int width, pitch, height;
};

class RowPadding : public testing::TestWithParam<PaddingCase> {};

TEST_P(RowPadding, RepeatsEachRowsLastPixelButNeverThePlanesLastByte)
{
    const auto [width, pitch, height] = GetParam();
    std::vector<uint8_t> plane(size_t(pitch * height));
    // Counting up, wrapping at 256, makes neighbouring bytes differ, so a copied pixel can be told
    // from an untouched padding byte.
    std::iota(plane.begin(), plane.end(), 0);
    std::vector<uint8_t> before = plane;
    fillRowPadding(plane.data(), width, height, pitch);
    for (int row = 0; row < height; ++row) {
        // The first byte after the row's pixels. With 735 of 736 used and two rows, row 1 gives
        // 736 + 735 = 1471, the last of 1472 bytes, which must keep its value; row 0 gives 735,
        // which takes the value at 734.
        const size_t at = size_t(row * pitch + width);
        const bool last = at == plane.size() - 1;
        EXPECT_EQ(plane[at], last ? before[at] : before[at - 1]) << "row " << row;
        if (at + 1 < size_t((row + 1) * pitch)) {
            EXPECT_EQ(plane[at + 1], before[at + 1]) << "only the first padding byte, row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Planes, RowPadding,
                         testing::Values(PaddingCase{720, 736, 4}, PaddingCase{360, 368, 2}, PaddingCase{735, 736, 2}));

TEST(RowPadding, LeavesAPlaneWithoutPaddingAlone)
{
    std::vector<uint8_t> plane(16, 7);
    // Row 0's last pixel. If the byte after it were taken for padding, this 9 would overwrite row
    // 1's first pixel at index 4.
    plane[3] = 9;
    fillRowPadding(plane.data(), 4, 4, 4);
    EXPECT_EQ(plane[4], 7);
}

class DisplaySurfaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // SDL_Init picks the video driver, so the variable has to be set before it; the dummy
        // driver needs no screen.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(DisplaySurfaceTest, WithoutAWindowTakesThePicturesAspectCorrectSize)
{
    DisplayContext display({0, 0});
    const PictureSlot slot = slotOf(picture(720, 576, 16, 15));
    ASSERT_EQ(display.openSurface(&slot), 1);
    EXPECT_EQ(display.defaultWidth, 768);
    EXPECT_EQ(display.defaultHeight, 576);
    EXPECT_EQ(display.surface.surface->w, 768);
    EXPECT_EQ(display.surface.surface->h, 576);
}

TEST_F(DisplaySurfaceTest, TakesTheWindowsSizeLimitedTo16383Wide)
{
    DisplayContext display({20000, 100});
    ASSERT_EQ(display.openSurface(nullptr), 1);
    EXPECT_EQ(display.surface.width, 16383);
    EXPECT_EQ(display.surface.height, 100);
}

TEST_F(DisplaySurfaceTest, ReopeningAtTheSameSizeKeepsTheSurfaceAndTheReopenFlag)
{
    DisplayContext display({320, 240});
    ASSERT_EQ(display.openSurface(nullptr), 1);
    EXPECT_FALSE(display.surface.reopen);
    // Set here as a marker: the first open left it false, so finding it still true shows that the
    // second open did not touch it. The 480x360 picture changes only the default size.
    display.surface.reopen = true;
    const PictureSlot slot = slotOf(picture(480, 360));
    ASSERT_EQ(display.openSurface(&slot), 1);
    EXPECT_TRUE(display.surface.reopen);
    EXPECT_EQ(display.surface.width, 320);
    EXPECT_EQ(display.defaultWidth, 480);
}

}  // namespace
}  // namespace movira
