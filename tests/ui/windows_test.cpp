// The preview windows' arithmetic: the clock text and the media area's rectangles.
#include "ui/clock_text.h"
#include "ui/media_area.h"

#include <gtest/gtest.h>

namespace movira {
namespace {

TEST(FormatClock, HoursMinutesSecondsWithTwoDigitsAtLeast)
{
    struct Case {
        std::int32_t seconds;
        const char* text;
    };
    for (Case c : {Case{0, "00:00:00"}, Case{5, "00:00:05"}, Case{59, "00:00:59"}, Case{60, "00:01:00"},
                   Case{3725, "01:02:05"}, Case{100, "00:01:40"}, Case{359999, "99:59:59"},
                   Case{360000, "100:00:00"}}) {
        EXPECT_EQ(formatClock(c.seconds), c.text) << c.seconds;
    }
}

// The skin's media page: margins 10, 10, 10, 0; control bar 28; recover strip 80.
TEST(MediaArea, VideoAndOverlayRectanglesFromTheSkinValues)
{
    MediaArea area{{0, 95, 681, 547}, {10, 10, 10, 0}, 28, 80};
    toolkit::Rect video = area.videoRect();
    EXPECT_EQ(video.left, 10);
    EXPECT_EQ(video.top, 105);
    EXPECT_EQ(video.width(), 681 - 20);
    EXPECT_EQ(video.height(), 452 - 118);
    toolkit::Rect overlay = area.overlayRect();
    EXPECT_EQ(overlay.left, video.left);
    EXPECT_EQ(overlay.top, video.top);
    EXPECT_EQ(overlay.width(), video.width());
    EXPECT_EQ(overlay.height(), 452 - 90);
}

TEST(MediaArea, UnequalMarginsAreBothSubtracted)
{
    MediaArea area{{5, 50, 405, 450}, {7, 3, 13, 11}, 20, 30};
    toolkit::Rect video = area.videoRect();
    EXPECT_EQ(video.left, 12);
    EXPECT_EQ(video.top, 53);
    EXPECT_EQ(video.width(), 400 - 7 - 13);
    EXPECT_EQ(video.height(), 400 - 3 - 11 - 20 - 30);
}

TEST(MediaArea, PixelsAtTheWindowScaleFromAScreenOrigin)
{
    toolkit::Rect pixels = toPixels({10, 105, 671, 439}, 2, {300, 200});
    EXPECT_EQ(pixels.left, 320);
    EXPECT_EQ(pixels.top, 410);
    EXPECT_EQ(pixels.right, 300 + 1342);
    EXPECT_EQ(pixels.bottom, 200 + 878);
}

}  // namespace
}  // namespace movira
