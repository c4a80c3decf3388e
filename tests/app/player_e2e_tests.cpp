// The real Movira.exe started as the host starts it, on the test's private X server, driven with
// real pointer clicks and checked by the pixels and windows the X server shows. Each case runs
// one player; the player's close ends every process named Movira.exe, so these run serially.
#include <gtest/gtest.h>

#include "tests/app/mapping_record.h"
#include "tests/app/player_fixture.h"
#include "tests/engine/damage_truth.h"
#include "tests/support/xvfb_environment.h"

#include "app/host_link.h"
#include "platform/posted_messages.h"
#include "platform/window_visibility.h"
#include "platform/x11_connection.h"
#include "toolkit/option.h"
#include "tools/preview_host/launch_line.h"
#include "ui/integrity_display.h"
#include "ui/skin_package_loader.h"

#include <X11/Xlib.h>
#include <sys/wait.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace movira::test {
namespace {

// Registered by each test program that uses the fixtures.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
[[maybe_unused]] const auto* const runtimeFolder = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeFolder);

// The columns of `region` (window coordinates) where the player shows the integrity warning
// colour in the region's middle row.
std::vector<int> warningColumns(const PlayerSession& session, const platform::Rect& region)
{
    const platform::Rect player = session.playerRect();
    const Pixels pixels = grabScreen(
        {player.left + region.left, player.top + region.top, player.left + region.right, player.top + region.bottom});
    const int middle = pixels.rect.top + region.height() / 2;
    std::vector<int> columns;
    for (int x = 0; x < region.width(); ++x)
        if (pixels.at(pixels.rect.left + x, middle) == (IntegrityWarningColor & 0xFFFFFF))
            columns.push_back(region.left + x);
    return columns;
}

// A picture of the given shape fitted into an area of `area`'s size and centred in it, in the
// area's coordinates.
platform::Rect fittedPicture(const platform::Rect& area, int shapeWidth, int shapeHeight)
{
    int width = area.width(), height = area.height();
    if (width * shapeHeight > height * shapeWidth)
        width = height * shapeWidth / shapeHeight;
    else
        height = width * shapeHeight / shapeWidth;
    const int left = (area.width() - width) / 2, top = (area.height() - height) / 2;
    return {left, top, left + width, top + height};
}

// The test pictures' bar: Y 210, Cb 64, Cr 200 shows as orange.
bool isOrange(std::uint32_t pixel)
{
    const int red = int(pixel >> 16) & 0xFF, green = int(pixel >> 8) & 0xFF, blue = int(pixel) & 0xFF;
    return red > 220 && green > 150 && green < 230 && blue < 150;
}

// The bounding rectangle of the orange pixels, in screen coordinates; empty when there are none.
platform::Rect orangeArea(const Pixels& pixels)
{
    platform::Rect area{pixels.rect.right, pixels.rect.bottom, pixels.rect.left, pixels.rect.top};
    for (int y = pixels.rect.top; y < pixels.rect.bottom; ++y)
        for (int x = pixels.rect.left; x < pixels.rect.right; ++x)
            if (isOrange(pixels.at(x, y)))
                area = {std::min(area.left, x), std::min(area.top, y), std::max(area.right, x + 1),
                        std::max(area.bottom, y + 1)};
    return area;
}

TEST_F(PlayerEndToEnd, BeforeTheStartTheLoadingPageAndTheHostsTextsAndCloseReportsClosed)
{
    ASSERT_TRUE(session.start("h264_aac.mp4"));
    ASSERT_TRUE(session.waitReady());
    reference.setTexts(session.description());
    EXPECT_TRUE(waitForPage(LoadingPage));
    EXPECT_TRUE(comesToLookLike(reference.controlRect("MsgFileInfo"), 10s));
    EXPECT_FALSE(isMapped(videoWindow()));
    ASSERT_FALSE(session.enableMessages.empty());
    EXPECT_EQ(session.enableMessages.back(), 0) << "the host is disabled while the preview is open";

    // The player has taken a click once it answers the ping after it, but it paints after that.
    session.click("tab-data");
    reference.showPage(1, LoadingPage);
    EXPECT_TRUE(comesToLookLike(reference.controlRect("pageTab"), 10s));
    session.click("tab-info");
    reference.showPage(2, LoadingPage);
    EXPECT_TRUE(comesToLookLike(reference.controlRect("pageTab"), 10s));

    session.click("close");
    expectPreviewEndedWith(0, false);
}

TEST_F(PlayerEndToEnd, StartPlacesTheVideoOverTheMediaAreaAndTheClockAdvances)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    platform::Rect video = geometry(videoWindow());
    EXPECT_EQ(video, mediaArea(false));
    EXPECT_TRUE(isMapped(videoWindow()));
    EXPECT_TRUE(waitForClock("00:00:00/00:00:05"));
    EXPECT_TRUE(waitForClock("00:00:02/00:00:05"));

    // Pictures reach the video window, fitted to it with their shape and colours: the generated
    // 320 × 240 pictures carry a full-height orange bar a twentieth of their width wide (a swap
    // of the chroma planes would turn it light blue, a wrong stride or shape would move its edges).
    const platform::Rect expected = fittedPicture(video, 4, 3);
    platform::Rect player = session.playerRect();
    Pixels shown = grabScreen(
        {player.left + video.left, player.top + video.top, player.left + video.right, player.top + video.bottom});
    const platform::Rect bar = orangeArea(shown);
    ASSERT_FALSE(bar.width() <= 0) << "no orange bar in the video window";
    EXPECT_NEAR(bar.top - shown.rect.top, expected.top, 2);
    EXPECT_NEAR(bar.bottom - shown.rect.top, expected.bottom, 2);
    EXPECT_GE(bar.left - shown.rect.left, expected.left - 1);
    EXPECT_LE(bar.right - shown.rect.left, expected.right + 1);
    // The bar moves right with every picture and is cut off at the picture's right edge.
    const int barWidth = expected.width() * 16 / 320;
    if (bar.right - shown.rect.left < expected.right - 2) {
        EXPECT_NEAR(bar.width(), barWidth, 3) << "the bar's width scaled with the picture";
    } else {
        EXPECT_LE(bar.width(), barWidth + 3) << "the bar's width scaled with the picture";
    }

    session.click("recover");
    expectPreviewEndedWith(2);
}

// The bounding rectangle of the near-black pixels of `pixels` inside `area` (screen coordinates),
// darker than the darkest grey of the test pictures; empty when there are none.
platform::Rect blackArea(const Pixels& pixels, const platform::Rect& area)
{
    platform::Rect found{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const std::uint32_t p = pixels.at(x, y);
            if ((p >> 16 & 0xFF) < 24 && (p >> 8 & 0xFF) < 24 && (p & 0xFF) < 24)
                found = {std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                         std::max(found.bottom, y + 1)};
        }
    return found;
}

// The bitmap subtitles show in the preview window's media area where they belong in the picture
// scaled to it: the generated 320 × 240 pictures carry, while a cue lasts, a 160 × 24 box with a
// black border, centred, its bottom 8 pixels above the picture's. The pictures' own black is
// their number at the top and the border around them, so the box's border is the only black in
// the picture's lower half.
TEST_F(PlayerEndToEnd, SubtitlesShowCentredAtTheBottomOfTheScaledPicture)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("video_audio_subs.mkv"));
    const platform::Rect video = geometry(videoWindow());
    const platform::Rect fitted = fittedPicture(video, 4, 3);
    const platform::Rect player = session.playerRect();
    const platform::Rect picture{player.left + video.left + fitted.left, player.top + video.top + fitted.top,
                                 player.left + video.left + fitted.right, player.top + video.top + fitted.bottom};
    // Clear of the picture's edges, where the border around it may begin a pixel early.
    const platform::Rect lowerHalf{picture.left + 2, (picture.top + picture.bottom) / 2, picture.right - 2,
                                   picture.bottom - 2};
    platform::Rect box;
    // A picture shows (its orange bar) with a subtitle on it.
    ASSERT_TRUE(pump(
        [&] {
            const Pixels shown = grabScreen(picture);
            return orangeArea(shown).width() > 0 && (box = blackArea(shown, lowerHalf)).width() > 0;
        },
        10s))
        << "no subtitle showed";

    const double scale = picture.width() / 320.0;
    EXPECT_NEAR(fitted.height() / 240.0, scale, 0.01) << "the picture keeps its shape";
    EXPECT_NEAR(box.left - picture.left, 80 * scale, 2);
    EXPECT_NEAR(box.right - picture.left, 240 * scale, 2);
    EXPECT_NEAR(box.top - picture.top, 208 * scale, 2);
    EXPECT_NEAR(box.bottom - picture.top, 232 * scale, 2);

    session.click("close");
    expectPreviewEndedWith(0);
}

// The end comes from a seek to the last second, where only the end is judged. The overlay shows
// first where it belongs: shown for a moment anywhere else (over the caption, say), it would take
// a click meant for what lies there.
TEST_F(PlayerEndToEnd, TheEndShowsTheOverlayWhichReplaysAndComesBackAtTheNextEnd)
{
    MappingRecord mappings;
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    session.click("seek@1");
    ASSERT_TRUE(pump([&] { return overlayWindow() != platform::NoWindow && isMapped(overlayWindow()); }, 15s));
    platform::Rect player = session.playerRect();
    const platform::Rect area = mediaArea(true);
    EXPECT_EQ(overlayRect(), (platform::Rect{player.left + area.left, player.top + area.top, player.left + area.right,
                                             player.top + area.bottom}));
    const MappingRecord::Places places = mappings.placesOf(overlayWindow());
    EXPECT_EQ(places.whenMapped, std::vector{places.now}) << "the overlay was first shown elsewhere";

    session.click("tab-data");
    EXPECT_TRUE(pump([&] { return !isMapped(overlayWindow()); }, 5s));
    session.click("tab-preview");
    EXPECT_TRUE(pump([&] { return isMapped(overlayWindow()); }, 5s));

    session.click("replay");
    EXPECT_TRUE(pump([&] { return !isMapped(overlayWindow()); }, 5s));
    EXPECT_TRUE(waitForClock("00:00:01/00:00:05"));
    session.click("seek@1");
    EXPECT_TRUE(pump([&] { return isMapped(overlayWindow()); }, 15s));
    EXPECT_EQ(windowsNamed("XMLWnd", "").size(), 1u);

    // The overlay follows the preview window when it moves.
    XMoveWindow(platform::display(), session.playerWindow(), 40, 30);
    EXPECT_TRUE(pump(
        [&] {
            platform::Rect moved = overlayRect();
            return moved.left == 40 + area.left && moved.top == 30 + area.top;
        },
        5s));

    session.click("close");
    expectPreviewEndedWith(0);
}

// Playback positions show on the seek slider's clock; the bar's commands change them. Paused, the
// clock stands on the picture a seek lands on, so each shows exactly its second and nothing in
// between; the button plays on from there.
TEST_F(PlayerEndToEnd, PauseResumeSeekAndSkipBack)
{
    constexpr int Duration = 5;
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    std::vector<int> seen;
    ASSERT_TRUE(waitForSecond(Duration, 1, seen));
    session.click("play-pause");
    reference.find<toolkit::Option>("playPauseOpt")->setSelected(true);
    settleHere();
    EXPECT_TRUE(comesToLookLike(reference.controlRect("playPauseOpt"), 5s)) << "the button shows play";

    seen.clear();
    session.click("seek@0.8");
    EXPECT_TRUE(waitForSecond(Duration, 4, seen));
    std::erase(seen, 1);
    EXPECT_EQ(seen, std::vector<int>{4}) << "the clock showed seconds between the pause and the seek's";
    // Thirty seconds back from the fourth second lands on the start of the file.
    seen.clear();
    session.click("back");
    EXPECT_TRUE(waitForSecond(Duration, 0, seen));
    std::erase(seen, 4);
    EXPECT_EQ(seen, std::vector<int>{0});

    seen.clear();
    session.click("play-pause");
    EXPECT_TRUE(waitForSecond(Duration, 1, seen)) << "the button plays on";
    EXPECT_EQ(seen, (std::vector<int>{0, 1})) << "from where the clock stood";

    session.click("close");
    expectPreviewEndedWith(0);
}

// Thirty seconds forward from the first second of a five-second file lands past its end, on the
// last key picture (there is one each second): the file plays its last second there and ends,
// without playing the seconds in between, and the clock shows only where playback is: that second,
// then the duration.
TEST_F(PlayerEndToEnd, SkipForwardPastTheEndEndsThePlaybackAtTheDuration)
{
    constexpr int Duration = 5;
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    std::vector<int> seen;
    ASSERT_TRUE(waitForSecond(Duration, 1, seen));
    seen.clear();
    session.click("forward");
    // The overlay covers the control bar: kept out of the way, it shows the clock beneath. The
    // last report of the end may show the overlay again.
    bool ended = false;
    EXPECT_TRUE(pump(
        [&] {
            if (overlayWindow() != platform::NoWindow && isMapped(overlayWindow())) {
                ended = true;
                XUnmapWindow(platform::display(), overlayWindow());
                XSync(platform::display(), False);
            }
            const std::optional<int> shown = shownSecond(Duration);
            if (shown && (seen.empty() || seen.back() != *shown))
                seen.push_back(*shown);
            return ended && shown == Duration;
        },
        15s));
    EXPECT_TRUE(ended) << "no end overlay";
    std::erase(seen, 1);
    EXPECT_EQ(seen, (std::vector<int>{Duration - 1, Duration})) << "what the clock showed on the way to the end";

    session.click("close");
    expectPreviewEndedWith(0);
}

// The volume slider scales what is played in steps of equal loudness: dragged to 0 it mutes, to
// seven tenths it plays 12 dB down (a quarter of the amplitude), and each wheel notch over it
// adds a step of 4 dB.
TEST_F(PlayerWithRecordedSound, TheVolumeSliderScalesTheSound)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    // The tone is at half full scale; the first window may still be the encoder's quiet start.
    std::optional<int> full;
    for (int i = 0; i < 20 && full.value_or(0) < 8000; ++i)
        full = nextPeak();
    ASSERT_GE(full.value_or(0), 8000) << "no tone reached the sound device";

    session.drag("volume@1", "volume@0");
    std::optional<int> muted = levelAfterAChangeFrom(*full);
    ASSERT_TRUE(muted.has_value()) << "the sound did not change";
    EXPECT_LT(*muted, *full / 50);

    session.drag("volume@0", "volume@0.7");
    std::optional<int> quarter = levelAfterAChangeFrom(*muted);
    ASSERT_TRUE(quarter.has_value()) << "the sound did not change";
    EXPECT_NEAR(double(*quarter) / *full, 0.25, 0.05);

    session.wheel("volume@0.7", 2);
    std::optional<int> raised = levelAfterAChangeFrom(*quarter);
    ASSERT_TRUE(raised.has_value()) << "the sound did not change";
    EXPECT_NEAR(double(*raised) / *full, 0.63, 0.08);

    session.click("close");
    expectPreviewEndedWith(0);
}

// A nonzero start message asks for the audio display: the sound's waveform instead of the
// pictures, its channels divided by a blue line across the video area.
TEST_F(PlayerEndToEnd, TheAudioDisplayModeShowsTheWaveformOfAVideoFile)
{
    ASSERT_TRUE(session.start("h264_aac.mp4"));
    ASSERT_TRUE(session.waitReady());
    session.sendStart(true);
    ASSERT_TRUE(waitForPage(MediaPage));
    auto hasDividingLine = [&] {
        platform::Rect player = session.playerRect();
        platform::Rect video = geometry(videoWindow());
        Pixels area = grabScreen(
            {player.left + video.left, player.top + video.top, player.left + video.right, player.top + video.bottom});
        for (int y = area.rect.top; y < area.rect.bottom; ++y) {
            int blue = 0;
            for (int x = area.rect.left; x < area.rect.right; ++x) {
                std::uint32_t p = area.at(x, y);
                blue += (p & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && ((p >> 16) & 0xFF) < 60;
            }
            if (blue > area.rect.width() * 9 / 10)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(pump(hasDividingLine, 10s));
    session.click("close");
    expectPreviewEndedWith(0);
}

// A file whose data stops at about three of its five seconds plays from its second second into
// the cut and ends there.
TEST_F(PlayerEndToEnd, ADamagedFilePlaysWhatCanBeDecodedAndThenEnds)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("truncated.mp4"));
    session.click("seek@0.4");
    EXPECT_TRUE(waitForClock("00:00:02/00:00:05"));
    EXPECT_TRUE(pump([&] { return overlayWindow() != platform::NoWindow && isMapped(overlayWindow()); }, 20s));
    session.click("close");
    expectPreviewEndedWith(0);
}

struct DamageCase {
    const char* media;  // in the damaged copies
    int page;
    std::intptr_t verdictClass;  // 0 complete, 1 damaged, 2 cut short, 3 unplayable, 4 index rebuilt
    const char* failCause = "";
    // The reasons the failure page offers with that cause.
    const char* failReasons = "";
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.media;
}

class DamagedPreview : public PlayerEndToEnd, public ::testing::WithParamInterface<DamageCase> {};

// Damaged copies of each kind of damage, each with what its damage makes of it: the media page
// or the failed page with its cause, the verdict told to the host once, and closing it deletes
// the file.
TEST_P(DamagedPreview, ShowsItsPageTellsTheHostItsVerdictOnceAndCloseDeletesTheFile)
{
    const DamageCase& c = GetParam();
    ASSERT_TRUE(session.start(std::string("damaged/") + c.media));
    ASSERT_TRUE(session.waitReady());
    session.sendStart();
    reference.setText("FailCauseLabel", c.failCause);
    reference.setText("FailReasonsLabel", c.failReasons);
    // An MP4 whose index went with its tail opens only once a search has found its parameter
    // sets: quick, but the deadline leaves room for a machine with every core busy.
    EXPECT_TRUE(waitForPage(c.page, 40s));
    ASSERT_TRUE(pump([&] { return session.verdict.has_value(); }, 60s)) << "no verdict reached the host";
    EXPECT_EQ(session.verdict->first, c.verdictClass);
    session.click("close");
    expectPreviewEndedWith(0);
    EXPECT_EQ(std::count_if(session.hostEvents.begin(), session.hostEvents.end(),
                            [](const std::string& e) { return e.rfind("verdict ", 0) == 0; }),
              1)
        << "the verdict is told once";
}

INSTANTIATE_TEST_SUITE_P(Sample, DamagedPreview,
                         ::testing::Values(DamageCase{"h264_aac.hole30.mp4", MediaPage, 1},
                                           DamageCase{"video_audio_subs.flip997.mkv", MediaPage, 1},
                                           DamageCase{"audio_only.head4k.mp3", MediaPage, 1},
                                           DamageCase{"audio_only.cut50.mp3", MediaPage, 2},
                                           // The index of this MP4 was at its end: it is rebuilt from the media data.
                                           DamageCase{"h264_aac.cut50.mp4", MediaPage, 4},
                                           DamageCase{"video_audio_subs.head4k.mkv", FailedPage, 3,
                                                      "检测结果：文件头已损坏", "文件格式不支持丨文件已损坏"}),
                         [](const ::testing::TestParamInfo<DamageCase>& param) {
                             std::string name = param.param.media;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

struct PageCase {
    const char* name;
    const char* media;
    std::optional<std::int64_t> declaredSize;
    bool removeBeforeStart;
    int page;
    // What the integrity check names under the failure page's text.
    const char* failCause = "";
    // The reasons the failure page offers: those of the cause, else those the file's size allows.
    const char* failReasons = "文件格式不支持丨文件已损坏丨预览加载失败";
};

void PrintTo(const PageCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartPages : public PlayerEndToEnd, public ::testing::WithParamInterface<PageCase> {};

// Every page offers recovery, and the previewed file goes with the preview.
TEST_P(StartPages, TheStartShowsThePageAndRecoverReportsRecover)
{
    const PageCase& c = GetParam();
    ASSERT_TRUE(session.start(c.media, c.declaredSize));
    ASSERT_TRUE(session.waitReady());
    if (c.removeBeforeStart)
        fs::remove(session.previewedFile());
    session.sendStart();
    reference.setText("FailCauseLabel", c.failCause);
    reference.setText("FailReasonsLabel", c.failReasons);
    ASSERT_TRUE(waitForPage(c.page));
    // A repeated start message shows the same page again. The player handles what reaches its
    // window in order: once the data tab that a later click asks for shows, the repeated start
    // has been handled, and going back shows the page it left.
    session.sendStart();
    XSync(platform::display(), False);
    session.click("tab-data");
    reference.setTexts(session.description());
    reference.showPage(1, c.page);
    EXPECT_TRUE(comesToLookLike(reference.controlRect("pageTab"), 10s));
    session.click("tab-preview");
    EXPECT_TRUE(waitForPage(c.page));

    session.clickAt(reference.pageControlCentre(c.page, "recoverBtn"));
    expectPreviewEndedWith(2);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, StartPages,
    ::testing::Values(PageCase{"LargestPlayedSize", "h264_aac.mp4", 2147483648, false, MediaPage},
                      PageCase{"OneByteTooLarge", "h264_aac.mp4", 2147483649, false, TooLargePage},
                      PageCase{"MissingFile", "h264_aac.mp4", {}, true, FailedPage},
                      PageCase{"MissingFileDeclaredOver30MB", "h264_aac.mp4", 30 * 1024 * 1024 + 1, true, FailedPage,
                               "", "文件超过30M丨文件格式不支持丨文件已损坏丨预览加载失败"},
                      PageCase{"EmptyFile", "empty.mp4", {}, false, FailedPage, "检测结果：文件为空", "文件已损坏"},
                      PageCase{"NotMedia",
                               "random.bin",
                               {},
                               false,
                               FailedPage,
                               "检测结果：文件头已损坏",
                               "文件格式不支持丨文件已损坏"},
                      PageCase{"NotMediaDeclaredOver30MB", "random.bin", 40 * 1024 * 1024, false, FailedPage,
                               "检测结果：文件头已损坏", "文件格式不支持丨文件已损坏"}),
    [](const ::testing::TestParamInfo<PageCase>& param) { return std::string(param.param.name); });

// The window manager's close (Alt+F4): the engine stops, the windows go and the file is deleted
// before the host gets its input back, so the host never acts on a file still being previewed.
TEST_F(PlayerEndToEnd, TheSystemCloseDeletesTheFileThenEnablesTheHostAndReportsNothing)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    Display* connection = platform::display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = session.playerWindow();
    event.xclient.message_type = platform::atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(platform::atom("WM_DELETE_WINDOW"));
    XSendEvent(connection, session.playerWindow(), False, NoEventMask, &event);
    XFlush(connection);

    auto status = session.waitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    expectNoWindowLeft();
    // All the player sent is with the server once it has exited; the round trip brings it here.
    XSync(connection, False);
    EXPECT_TRUE(pump([&] { return !session.enableMessages.empty() && session.enableMessages.back() == 1; }, 5s));
    pump([&] { return XQLength(connection) == 0 && XPending(connection) == 0; }, 5s);
    EXPECT_FALSE(session.closedResult.has_value());
    EXPECT_FALSE(fs::exists(session.previewedFile()));
    EXPECT_TRUE(happenedBefore(session.hostEvents, "window gone", "host enabled"))
        << "the host was enabled while the preview window was still there: "
        << ::testing::PrintToString(session.hostEvents);
    EXPECT_TRUE(happenedBefore(session.hostEvents, "file deleted", "host enabled"))
        << "the host was enabled while the file was still there: " << ::testing::PrintToString(session.hostEvents);
}

// A host that crashes mid-preview takes its window with it: nobody is left to decide about the
// file, so the player stops, deletes it and exits with 0, and leaves no window behind.
TEST_F(PlayerEndToEnd, WhenTheHostWindowGoesThePlayerDeletesTheFileAndExitsWithZero)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    EXPECT_GE(session.windowsSinceStart().size(), 2u) << "the preview window and its video window are seen";
    const auto lost = std::chrono::steady_clock::now();
    session.destroyHostWindow();

    auto status = session.waitExit();
    ASSERT_TRUE(status.has_value()) << "the player outlived its host";
    const auto noticed = std::chrono::duration<double>(std::chrono::steady_clock::now() - lost).count();
    ::testing::Test::RecordProperty("seconds_to_exit", std::to_string(noticed));
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "exit status " << WEXITSTATUS(*status) << ", signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_FALSE(fs::exists(session.previewedFile()));
    expectNoWindowLeft();
}

// Keeps the test process going once its X server is gone, where Xlib would end it at the next
// request; every request on the broken connection then does nothing.
void surviveDisplayLoss()
{
    XSetIOErrorHandler([](Display*) { return 0; });
    XSetIOErrorExitHandler(
        platform::display(), [](Display*, void*) {}, nullptr);
}

// The X server goes away under the preview: nobody can be asked about the file any more, so the
// player ends at once with an exit code of its own, leaves the file where it is and dumps no core.
TEST_F(PlayerEndToEnd, WhenTheXServerGoesThePlayerExitsWithItsOwnCodeAndKeepsTheFile)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    surviveDisplayLoss();
    XvfbEnvironment::server().kill();

    auto status = session.waitExit();
    ASSERT_TRUE(status.has_value()) << "the player outlived the X server";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status)
                                    << (WCOREDUMP(*status) ? " with a core dump" : "");
    EXPECT_EQ(WEXITSTATUS(*status), DisplayLostExitCode);
    EXPECT_TRUE(fs::exists(session.previewedFile()));
}

// Another X client may post only what the host protocol needs (the start, and the restore of a
// second player); closing, quitting, resizing and the player's own messages are dropped.
TEST_F(PlayerEndToEnd, MessagesFromOtherClientsBeyondTheHostsAreIgnored)
{
    ASSERT_TRUE(session.start("h264_aac.mp4"));
    ASSERT_TRUE(session.waitReady());
    // The player tells the host it is ready before its window shows (under a window manager, once
    // framed): the spoofs go to a window that shows, and the click below lands on it.
    ASSERT_TRUE(waitForPage(LoadingPage));
    reference.setTexts(session.description());
    // The player says it is ready before its window shows; a click before that would miss it.
    ASSERT_TRUE(waitForPage(LoadingPage));
    platform::Rect before = session.playerRect();
    const platform::MessageId PlaybackEnded = platform::WM_APP + 66;
    const platform::MessageId Replay = platform::WM_APP + 67;
    const platform::MessageId PositionReport = platform::WM_APP + 68;
    const std::pair<platform::MessageId, std::intptr_t> spoofs[] = {
        {platform::WM_CLOSE, 1},
        {platform::WM_QUIT, 0},
        {platform::WM_SYSCOMMAND, platform::SC_CLOSE},
        {platform::WM_SYSCOMMAND, platform::SC_MAXIMIZE},
        {platform::WM_SYSCOMMAND, platform::SC_MINIMIZE},
        {PlaybackEnded, 0},
        {Replay, 0},
        {PositionReport, 9999},
    };
    for (auto [message, wParam] : spoofs)
        EXPECT_TRUE(platform::postMessage(session.playerWindow(), message, wParam, 0));

    // The server hands the player its events in order: once the click's page shows, every
    // message posted before it has been taken.
    session.click("tab-info");
    reference.showPage(2, LoadingPage);
    EXPECT_TRUE(comesToLookLike(reference.controlRect("pageTab"), 10s));
    EXPECT_TRUE(session.playerRunning());
    EXPECT_FALSE(session.closedResult.has_value());
    EXPECT_TRUE(fs::exists(session.previewedFile()));
    EXPECT_EQ(overlayWindow(), platform::NoWindow);
    platform::Rect after = session.playerRect();
    EXPECT_EQ(after.width(), before.width());
    EXPECT_EQ(after.height(), before.height());

    session.click("close");
    expectPreviewEndedWith(0, false);
}

TEST_F(PlayerEndToEnd, ASecondPlayerExitsWithZeroAndBringsTheFirstForward)
{
    ASSERT_TRUE(session.start("h264_aac.mp4"));
    ASSERT_TRUE(session.waitReady());
    auto stackPosition = [](platform::WindowHandle w) {
        auto stacked = topLevelWindows();
        return std::find(stacked.begin(), stacked.end(), w) - stacked.begin();
    };
    // Another window goes in front of the player once it shows (a window mapped later would come
    // in front of it). Not the host: a window manager keeps the host's modal window above it.
    const platform::WindowHandle other = reference.handle();
    ASSERT_TRUE(pump([&] { return isMapped(session.playerWindow()); }, 10s));
    XRaiseWindow(platform::display(), other);
    ASSERT_TRUE(pump([&] { return stackPosition(other) > stackPosition(session.playerWindow()); }, 10s));

    std::string error;
    auto second = host::ChildProcess::start({MOVIRA_PLAYER}, error);
    ASSERT_TRUE(second.has_value()) << error;
    std::optional<int> status;
    ASSERT_TRUE(pump([&] { return (status = second->poll()).has_value(); }, 10s));
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(session.playerRunning());

    EXPECT_TRUE(pump([&] { return stackPosition(session.playerWindow()) > stackPosition(other); }, 10s))
        << "not brought in front of the other window";

    session.click("close");
    expectPreviewEndedWith(0, false);
}

TEST(PlayerWithoutHost, ExitsWithOneAndShowsNothing)
{
    // A connection of its own hears of every window mapped on the screen while the player runs.
    Display* watcher = XOpenDisplay(nullptr);
    ASSERT_NE(watcher, nullptr);
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    XSync(watcher, False);

    std::string error;
    auto player = host::ChildProcess::start({MOVIRA_PLAYER}, error);
    ASSERT_TRUE(player.has_value()) << error;
    std::optional<int> status;
    ASSERT_TRUE(pump([&] { return (status = player->poll()).has_value(); }, 10s));
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);

    XSync(watcher, False);
    int mapped = 0;
    while (XPending(watcher) > 0) {
        XEvent event;
        XNextEvent(watcher, &event);
        mapped += event.type == MapNotify;
    }
    XCloseDisplay(watcher);
    EXPECT_EQ(mapped, 0) << "the player showed a window";
}

// A recovered file's temporary copy keeps the file's own name, whatever its script and blanks:
// the launch line carries it, the player opens and plays it and deletes it at the end.
TEST_F(PlayerEndToEnd, PreviewsAndDeletesACopyNamedInChineseWithBlanks)
{
    char pattern[] = "/tmp/movira-e2e-name-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path source = fs::path(pattern) / "恢复的 视频 第1段.mp4";
    fs::copy_file(fs::path(MOVIRA_TEST_MEDIA_DIR) / "h264_aac.mp4", source);

    ASSERT_NO_FATAL_FAILURE(startPlaying(source.string()));
    EXPECT_EQ(fs::path(session.previewedFile()).filename(), source.filename());
    EXPECT_TRUE(waitForClock("00:00:01/00:00:05"));
    session.click("close");
    expectPreviewEndedWith(0);
    fs::remove_all(pattern);
}

// A window's UTF-8 property (the title a task list shows: _NET_WM_NAME); empty when it has none.
std::string utf8Property(platform::WindowHandle window, const char* name)
{
    Display* connection = platform::display();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(connection, window, XInternAtom(connection, name, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

// The task list and the window manager name the preview by the file's title, as its title line
// does, whatever the script; the window keeps the role a second player finds it by.
TEST_F(PlayerEndToEnd, TheWindowIsTitledWithTheFilesTitle)
{
    char pattern[] = "/tmp/movira-e2e-title-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path copy = fs::path(pattern) / "假日 视频.mp4";
    fs::copy_file(fs::path(MOVIRA_TEST_MEDIA_DIR) / "h264_aac.mp4", copy);
    ASSERT_TRUE(session.startOn(copy.string()));
    ASSERT_TRUE(session.waitReady());
    const platform::WindowHandle window = session.playerWindow();
    EXPECT_TRUE(pump([&] { return utf8Property(window, "_NET_WM_NAME") == "假日 视频.mp4"; }, 5s))
        << "titled \"" << utf8Property(window, "_NET_WM_NAME") << "\"";
    EXPECT_EQ(utf8Property(window, "WM_WINDOW_ROLE"), "MOVIRA_");
    ASSERT_TRUE(waitForPage(LoadingPage));
    session.click("close");
    ASSERT_TRUE(session.waitClosed()) << session.stateReport();
    ASSERT_TRUE(session.waitExit().has_value());
    fs::remove_all(pattern);
}

// The loading page's ring turns while the host has not yet sent its start message.
TEST_F(PlayerEndToEnd, TheLoadingRingTurnsBeforeTheStartMessage)
{
    ASSERT_TRUE(session.start("h264_aac.mp4"));
    ASSERT_TRUE(session.waitReady());
    ASSERT_TRUE(waitForPage(LoadingPage));
    const std::vector<std::uint32_t> ring = ringPixels();
    EXPECT_TRUE(pump([&] { return ringPixels() != ring; }, 5s)) << "the ring stands still";
    session.click("close");
    expectPreviewEndedWith(0, false);
}

// A recovered file's name in a legacy encoding (GBK here) reaches the open and the deletion byte
// for byte. Beside it lies the file its bytes would name had each undecodable one become U+FFFD:
// that one is neither played nor deleted.
TEST_F(PlayerEndToEnd, PreviewsAndDeletesAFileNamedInGbkAndNotItsLookAlike)
{
    char pattern[] = "/tmp/movira-e2e-gbk-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path legacy = fs::path(pattern) / "\xCA\xD3\xC6\xB5.mp4";  // "视频" in GBK
    const fs::path lookAlike = fs::path(pattern) / "\uFFFD\uFFFD\u01B5.mp4";
    fs::copy_file(fs::path(MOVIRA_TEST_MEDIA_DIR) / "h264_aac.mp4", legacy);
    fs::copy_file(fs::path(MOVIRA_TEST_MEDIA_DIR) / "random.bin", lookAlike);

    ASSERT_TRUE(session.startOn(legacy.string()));
    ASSERT_TRUE(session.waitReady());
    session.sendStart();
    EXPECT_TRUE(waitForPage(MediaPage)) << "the file was not played";
    EXPECT_TRUE(waitForClock("00:00:01/00:00:05"));
    session.click("close");
    ASSERT_TRUE(session.waitClosed()) << session.stateReport();
    auto status = session.waitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_TRUE(fs::exists(lookAlike));
    fs::remove_all(pattern);
}

// The integrity check of an intact file: the host hears "complete", the file-information tab
// says so above the host's text, and the seek slider carries no warning mark.
TEST_F(PlayerEndToEnd, AnIntactFileIsReportedCompleteOnTheInfoTabAndToTheHost)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    ASSERT_TRUE(pump([&] { return session.verdict.has_value(); }, 60s)) << "no verdict reached the host";
    EXPECT_EQ(session.verdict->first, 0);
    EXPECT_EQ(session.verdict->second, 1000);
    EXPECT_TRUE(warningColumns(session, reference.controlRect("playSeek")).empty());

    session.click("tab-info");
    reference.showPage(2, MediaPage);
    reference.setText("FileInfoLabel", "完整性：可完整播放{n}" + host::displayValue(session.description().fileInfo));
    EXPECT_TRUE(comesToLookLike(reference.controlRect("FileInfoLabel"), 10s));
    session.click("close");
    expectPreviewEndedWith(0);
}

// A Matroska file cut in half: the host hears "cut short" with about half of it playable, and
// the missing tail is marked on the seek slider from about where the data ends to its right end.
TEST_F(PlayerEndToEnd, ACutFileMarksTheMissingTailOnTheSliderAndTheHostHearsCutShort)
{
    const std::string original = std::string(MOVIRA_TEST_MEDIA_DIR) + "/video_audio_subs.mkv";
    const fs::path cut = fs::path(::testing::TempDir()) / ("movira-cut-" + std::to_string(getpid()) + ".mkv");
    // A copy: the preview deletes its file.
    fs::copy_file(std::string(MOVIRA_TEST_MEDIA_DIR) + "/damaged/video_audio_subs.cut50.mkv", cut,
                  fs::copy_options::overwrite_existing);
    const double dataEnd = dataEndBefore(original, std::int64_t(fs::file_size(cut)));
    constexpr double Duration = 5.0;

    ASSERT_NO_FATAL_FAILURE(startPlaying(cut.string()));
    // Paused, the thumb stays at the start: at the end it would sit over the marked tail.
    session.click("play-pause");
    fs::remove(cut);
    ASSERT_TRUE(pump([&] { return session.verdict.has_value(); }, 60s)) << "no verdict reached the host";
    EXPECT_EQ(session.verdict->first, 2);
    EXPECT_NEAR(double(session.verdict->second), dataEnd / Duration * 1000, 1000 / Duration);

    // Values map to the thumb centre's travel; a second either way is the tolerance.
    const platform::Rect slider = reference.controlRect("playSeek");
    constexpr int ThumbWidth = 4;
    const double pixelsPerSecond = (slider.width() - ThumbWidth) / Duration;
    const double expectedStart = slider.left + ThumbWidth / 2.0 + dataEnd * pixelsPerSecond;
    std::vector<int> marked;
    EXPECT_TRUE(pump(
        [&] {
            marked = warningColumns(session, slider);
            return !marked.empty() && marked.back() >= slider.right - ThumbWidth;
        },
        10s));
    ASSERT_FALSE(marked.empty());
    EXPECT_NEAR(marked.front(), expectedStart, pixelsPerSecond);
    session.click("close");
    expectPreviewEndedWith(0);
}

// A hole of zeros in the middle of an MP4: the host hears "damaged", and the seek slider marks
// the stretch whose packets the zeros destroyed, inside the slider, clear of its ends.
TEST_F(PlayerEndToEnd, AHoleInTheFileIsMarkedOnTheSliderWhereItsPacketsPlay)
{
    const std::string original = std::string(MOVIRA_TEST_MEDIA_DIR) + "/h264_aac.mp4";
    const std::string damaged = std::string(MOVIRA_TEST_MEDIA_DIR) + "/damaged/h264_aac.hole30.mp4";
    const TimeRange lost = packetTimesIn(original, differingBytes(original, damaged));
    ASSERT_LT(lost.start, lost.end) << "the hole destroys no packet: the test proves nothing";
    constexpr double Duration = 5.0;

    ASSERT_NO_FATAL_FAILURE(startPlaying(damaged));
    // Paused, the thumb stays at the start, clear of the marks.
    session.click("play-pause");
    ASSERT_TRUE(pump([&] { return session.verdict.has_value(); }, 60s)) << "no verdict reached the host";
    EXPECT_EQ(session.verdict->first, 1);

    const platform::Rect slider = reference.controlRect("playSeek");
    constexpr int ThumbWidth = 4;
    const double pixelsPerSecond = (slider.width() - ThumbWidth) / Duration;
    const double origin = slider.left + ThumbWidth / 2.0;
    std::vector<int> marked;
    EXPECT_TRUE(pump([&] { return !(marked = warningColumns(session, slider)).empty(); }, 10s)) << "no mark";
    ASSERT_FALSE(marked.empty());
    // A second either way is the tolerance, as the stretch is found by decoding.
    EXPECT_NEAR(marked.front(), origin + lost.start * pixelsPerSecond, pixelsPerSecond);
    EXPECT_NEAR(marked.back(), origin + lost.end * pixelsPerSecond, pixelsPerSecond);
    EXPECT_LT(marked.back(), slider.right - ThumbWidth) << "marked to the end, as a cut would be";
    session.click("close");
    expectPreviewEndedWith(0);
}

// A camera recording cut before its index was written, its parameter sets repeated in the data:
// the player rebuilds the index and shows the pictures moving, the host hears "index lost,
// rebuilt", and the file-information tab says what was rebuilt and how long it plays.
TEST_F(PlayerEndToEnd, ALostIndexIsRebuiltSoThePicturesMoveAndTheHostHearsIndexRebuilt)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("lost_index/h264_inband.cut95.mp4"));
    const platform::Rect video = geometry(videoWindow());
    auto barLeft = [&] {
        const platform::Rect player = session.playerRect();
        const Pixels shown = grabScreen(
            {player.left + video.left, player.top + video.top, player.left + video.right, player.top + video.bottom});
        const platform::Rect bar = orangeArea(shown);
        return bar.width() > 0 ? bar.left : -1;
    };
    int first = -1;
    ASSERT_TRUE(pump([&] { return (first = barLeft()) >= 0; }, 20s)) << "no picture in the video window";
    EXPECT_TRUE(pump(
        [&] {
            const int now = barLeft();
            return now >= 0 && now != first;
        },
        20s))
        << "the pictures do not move";

    ASSERT_TRUE(pump([&] { return session.verdict.has_value(); }, 60s)) << "no verdict reached the host";
    EXPECT_EQ(session.verdict->first, 4);
    // Nearly all of the media data plays: only the cut unit at the end is lost.
    EXPECT_GT(session.verdict->second, 950);
    EXPECT_LE(session.verdict->second, 1000);

    // 195 pictures at the stream's 25 a second, and the sound.
    session.click("tab-info");
    reference.showPage(2, MediaPage);
    reference.setText("FileInfoLabel", "{c #FFE06000}完整性：索引丢失，已从原始数据重建 00:07（画面与声音）{/c}{n}" +
                                           host::displayValue(session.description().fileInfo));
    EXPECT_TRUE(comesToLookLike(reference.controlRect("FileInfoLabel"), 10s));
    session.click("close");
    expectPreviewEndedWith(0);
}

}  // namespace
}  // namespace movira::test
