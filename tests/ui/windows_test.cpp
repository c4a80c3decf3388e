// The preview windows' arithmetic: the clock text, the media area's rectangles, the playback
// keys and the volume's steps.
#include "ui/clock_text.h"
#include "ui/media_area.h"
#include "ui/playback_keys.h"
#include "ui/volume_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace movira {
namespace {

TEST(FormatClock, HoursMinutesSecondsWithTwoDigitsAtLeast)
{
    struct Case {
        std::int32_t seconds;
        const char* text;
    };
    for (Case c :
         {Case{0, "00:00:00"}, Case{5, "00:00:05"}, Case{59, "00:00:59"}, Case{60, "00:01:00"}, Case{3725, "01:02:05"},
          Case{100, "00:01:40"}, Case{359999, "99:59:59"}, Case{360000, "100:00:00"}}) {
        EXPECT_EQ(formatClock(c.seconds), c.text) << c.seconds;
    }
}

struct AreaCase {
    const char* name;
    MediaArea area;
    toolkit::Rect video;
    toolkit::Rect overlay;  // the video area and the control bar below it
};

// The video sits inside the file pages' margins, above the control bar and the recover strip.
TEST(MediaArea, VideoAndOverlayRectangles)
{
    const AreaCase cases[] = {
        // The skin's media page: margins 10, 10, 10, 0; control bar 28; recover strip 80.
        {"skin",
         {{0, 95, 681, 547}, {10, 10, 10, 0}, 28, 80},
         {10, 105, 671, 105 + 452 - 118},
         {10, 105, 671, 105 + 452 - 90}},
        {"unequal margins",
         {{5, 50, 405, 450}, {7, 3, 13, 11}, 20, 30},
         {12, 53, 405 - 13, 53 + 400 - 3 - 11 - 20 - 30},
         {12, 53, 405 - 13, 53 + 400 - 3 - 11 - 30}},
    };
    for (const AreaCase& c : cases) {
        const toolkit::Rect video = c.area.videoRect();
        const toolkit::Rect overlay = c.area.overlayRect();
        EXPECT_EQ(std::tie(video.left, video.top, video.right, video.bottom),
                  std::tie(c.video.left, c.video.top, c.video.right, c.video.bottom))
            << c.name;
        EXPECT_EQ(std::tie(overlay.left, overlay.top, overlay.right, overlay.bottom),
                  std::tie(c.overlay.left, c.overlay.top, c.overlay.right, c.overlay.bottom))
            << c.name;
    }
}

TEST(MediaArea, PixelsAtTheWindowScaleFromAScreenOrigin)
{
    toolkit::Rect pixels = toPixels({10, 105, 671, 439}, 2, {300, 200});
    EXPECT_EQ(pixels.left, 320);
    EXPECT_EQ(pixels.top, 410);
    EXPECT_EQ(pixels.right, 300 + 1342);
    EXPECT_EQ(pixels.bottom, 200 + 878);
}

// Shift tells the short steps from the long skips; for the other keys it and Control do not count.
TEST(PlaybackKeys, EachKeyStrokeToItsAction)
{
    using platform::KeyStroke;
    struct Case {
        KeyStroke key;
        std::optional<BarAction> action;
    };
    const Case cases[]{
        {{platform::VK_SPACE}, BarAction::PlayPause},
        {{platform::VK_SPACE, true}, BarAction::PlayPause},
        {{platform::VK_LEFT}, BarAction::StepBack},
        {{platform::VK_LEFT, true}, BarAction::SkipBack},
        {{platform::VK_RIGHT}, BarAction::StepForward},
        {{platform::VK_RIGHT, true}, BarAction::SkipForward},
        {{platform::VK_NEXT}, BarAction::SkipBack},
        {{platform::VK_PRIOR, true}, BarAction::SkipForward},
        {{platform::VK_HOME}, BarAction::ToStart},
        {{platform::VK_UP}, BarAction::VolumeUp},
        {{platform::VK_DOWN, false, true}, BarAction::VolumeDown},
        {{'M'}, BarAction::Mute},
        {{'F', true}, BarAction::FullScreen},
        {{platform::VK_END}, std::nullopt},
        {{platform::VK_ESCAPE}, std::nullopt},
        {{'X'}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playbackActionOf(c.key), c.action) << c.key.key << " shift " << c.key.shift;
}

TEST(PlaybackKeys, TooltipsNameTheKeysOfTheirActions)
{
    EXPECT_EQ(tooltipWithKeys("播放/暂停", {BarAction::PlayPause}), "播放/暂停 (空格)");
    EXPECT_EQ(tooltipWithKeys("后退 30 秒", {BarAction::SkipBack}), "后退 30 秒 (Shift+←, PageDown)");
    EXPECT_EQ(tooltipWithKeys("前进 30 秒", {BarAction::SkipForward}), "前进 30 秒 (Shift+→, PageUp)");
    EXPECT_EQ(tooltipWithKeys("静音", {BarAction::Mute}), "静音 (M)");
    EXPECT_EQ(tooltipWithKeys("音量", {BarAction::VolumeUp, BarAction::VolumeDown}), "音量 (↑ ↓)");
}

// Each step of the volume is 4 dB below the one above it, down to -36 dB, then off; the engine's
// mixing volume runs 0..128.
TEST(VolumeSteps, EachStepIsFourDecibelsQuieterThenOff)
{
    const int mixVolumes[] = {0, 2, 3, 5, 8, 13, 20, 32, 51, 81, 128};
    ASSERT_EQ(std::size(mixVolumes), size_t(VolumeSteps + 1));
    for (int step = 0; step <= VolumeSteps; ++step)
        EXPECT_EQ(mixVolumeOfStep(step), mixVolumes[step]) << "step " << step;
    EXPECT_EQ(mixVolumeOfStep(-1), 0);
    EXPECT_EQ(mixVolumeOfStep(VolumeSteps + 1), 128);
    // Every step down is heard, the first one from full volume too (a linear tenth was -0.9 dB).
    for (int step = 2; step <= VolumeSteps; ++step)
        EXPECT_GE(20 * std::log10(double(mixVolumes[step]) / mixVolumes[step - 1]), 2.0) << "step " << step;
}

}  // namespace
}  // namespace movira
