// The preview window as a person used to any desktop player expects it: it answers while a slow
// file opens, never goes blank, and its controls show what the playback does. The real
// Movira.exe on the test's private X server, as in the other end-to-end tests.
#include "tests/app/player_fixture.h"
#include "tests/support/leased_file.h"
#include "tests/support/xvfb_environment.h"

#include "toolkit/container.h"
#include "toolkit/option.h"
#include "toolkit/tab_layout.h"

#include <X11/keysym.h>

#include <cstdio>

namespace movira::test {
namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
[[maybe_unused]] const auto* const runtimeFolder = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeFolder);

class SlowOpen : public PlayerEndToEnd {
protected:
    bool waitForLoadingPage(std::chrono::milliseconds timeout)
    {
        return pump([&] { return showsPage(LoadingPage); }, timeout);
    }
};

// While the file is slow to open (its opening waits for a lease the test holds) the window
// answers: the loading page's ring turns, the tabs switch, and the close button gives the open
// up and ends the preview as usual, without waiting for the opening, the player's or the
// integrity check's, to come back.
TEST_F(SlowOpen, TheWindowAnswersWhileASlowFileOpensAndCloseEndsThePreview)
{
    LeasedFile input(fs::path(MOVIRA_TEST_MEDIA_DIR) / "h264_aac.mp4");
    ASSERT_TRUE(input.isHeld());
    ASSERT_TRUE(session.startOn(input.path()));
    ASSERT_TRUE(session.waitReady());
    session.sendStart();
    ASSERT_TRUE(pump([&] { return input.openAttempted(); }, 10s)) << "the player never opened the input";
    EXPECT_TRUE(waitForLoadingPage(20s));
    const std::vector<std::uint32_t> ring = ringPixels();
    EXPECT_TRUE(pump([&] { return ringPixels() != ring; }, 5s)) << "the ring stands still";

    session.click("tab-data");
    reference.showPage(1, LoadingPage);
    EXPECT_TRUE(comesToLookLike(reference.controlRect("pageTab"), 5s));
    session.click("tab-preview");
    EXPECT_TRUE(waitForLoadingPage(5s));

    session.click("close");
    ASSERT_TRUE(session.waitClosed()) << session.stateReport();
    EXPECT_EQ(*session.closedResult, 0);
    auto status = session.waitExit();
    ASSERT_TRUE(status.has_value()) << "the player kept running after its result";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << host::describeWaitStatus(*status);
    EXPECT_TRUE(input.readerWaiting()) << "the opening ended before the preview did: the test proved nothing";
}

struct BlankCase {
    const char* name;
    bool audioDisplay;
};

void PrintTo(const BlankCase& c, std::ostream* out)
{
    *out << c.name;
}

class NeverBlank : public PlayerEndToEnd, public ::testing::WithParamInterface<BlankCase> {
protected:
    Pixels videoArea() const
    {
        platform::Rect player = session.playerRect();
        platform::Rect video = geometry(videoWindow());
        return grabScreen(
            {player.left + video.left, player.top + video.top, player.left + video.right, player.top + video.bottom});
    }

    // The video area once the paused player has drawn its last: the pause was taken (the player
    // answered after the click) and then every thread of the player slept at one moment, so a
    // drawing begun before the pause has ended, and a thread that wakes later finds the pause.
    std::optional<Pixels> pausedVideoArea() const
    {
        if (!session.playerCaughtUp() || !session.waitPlayerAtRest())
            return std::nullopt;
        return videoArea();
    }
};

// Paused, the video area keeps the picture (or waveform) it showed across a switch to another
// tab and back, instead of its plain background.
TEST_P(NeverBlank, APausedPictureComesBackAfterATabSwitch)
{
    ASSERT_TRUE(session.start("h264_aac.mp4"));
    ASSERT_TRUE(session.waitReady());
    session.sendStart(GetParam().audioDisplay);
    ASSERT_TRUE(waitForPage(MediaPage));
    ASSERT_TRUE(waitForClock("00:00:01/00:00:05"));
    session.click("play-pause");
    std::optional<Pixels> paused = pausedVideoArea();
    ASSERT_TRUE(paused.has_value()) << "the paused player never came to rest";
    const std::vector<std::uint32_t> shown = paused->rgb;
    ASSERT_TRUE(std::any_of(shown.begin(), shown.end(), [](std::uint32_t p) { return p != 0xF1F1F9; }));

    session.click("tab-data");
    ASSERT_TRUE(pump([&] { return !isMapped(videoWindow()); }, 5s));
    session.click("tab-preview");
    ASSERT_TRUE(pump([&] { return isMapped(videoWindow()); }, 5s));
    EXPECT_TRUE(pump([&] { return videoArea().rgb == shown; }, 5s)) << "the video area lost its picture";

    session.click("close");
    expectPreviewEndedWith(0);
}

INSTANTIATE_TEST_SUITE_P(Displays, NeverBlank,
                         ::testing::Values(BlankCase{"Pictures", false}, BlankCase{"Waveform", true}),
                         [](const ::testing::TestParamInfo<BlankCase>& c) { return std::string(c.param.name); });

class TruthfulControls : public PlayerEndToEnd {
protected:
    // The play/pause button shows the play picture (selected) or the pause picture.
    bool buttonShowsPlay(bool play)
    {
        reference.showPage(0, MediaPage);
        reference.find<toolkit::Option>("playPauseOpt")->setSelected(play);
        settleHere();
        platform::Rect button = reference.controlRect("playPauseOpt");
        return pump([&] { return looksLike(session, reference, button); }, 10s);
    }

    // The end overlay covers the bar; it is kept out of the way while the bar is looked at.
    bool buttonShowsPlayUnderTheOverlay(bool play)
    {
        reference.showPage(0, MediaPage);
        reference.find<toolkit::Option>("playPauseOpt")->setSelected(play);
        settleHere();
        platform::Rect button = reference.controlRect("playPauseOpt");
        return pump(
            [&] {
                if (overlayWindow() != platform::NoWindow && isMapped(overlayWindow())) {
                    XUnmapWindow(platform::display(), overlayWindow());
                    XSync(platform::display(), False);
                    return false;
                }
                return looksLike(session, reference, button);
            },
            10s);
    }
};

// The button follows the playback: playing after the start, play after the end (reached by a seek
// to the last second), playing again after a click while ended and after a repeated start message.
TEST_F(TruthfulControls, ThePlayPauseButtonFollowsThePlayback)
{
    constexpr int Duration = 5;
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    EXPECT_TRUE(buttonShowsPlay(false));
    session.click("seek@1");
    ASSERT_TRUE(pump([&] { return overlayWindow() != platform::NoWindow && isMapped(overlayWindow()); }, 15s));
    EXPECT_TRUE(buttonShowsPlayUnderTheOverlay(true)) << "after the end";

    session.click("play-pause");
    EXPECT_TRUE(waitForClock("00:00:01/00:00:05")) << "the button played the file again";
    EXPECT_TRUE(buttonShowsPlay(false));

    session.click("play-pause");
    EXPECT_TRUE(buttonShowsPlay(true)) << "paused";
    const std::optional<int> paused = shownSecond(Duration);
    ASSERT_TRUE(paused.has_value() && *paused < Duration - 1) << "paused at " << paused.value_or(-1);
    session.sendStart();
    EXPECT_TRUE(buttonShowsPlay(false)) << "a repeated start message plays on";
    std::vector<int> seen;
    EXPECT_TRUE(waitForSecond(Duration, *paused + 1, seen)) << "the clock goes on from " << *paused;

    session.click("close");
    expectPreviewEndedWith(0);
}

// Clicking the speaker mutes; clicking it again brings the volume back.
TEST_F(PlayerWithRecordedSound, TheSpeakerMutesAndUnmutes)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    std::optional<int> full;
    for (int i = 0; i < 20 && full.value_or(0) < 8000; ++i)
        full = nextPeak();
    ASSERT_GE(full.value_or(0), 8000) << "no tone reached the sound device";

    session.click("speaker");
    std::optional<int> muted = levelAfterAChangeFrom(*full);
    ASSERT_TRUE(muted.has_value()) << "the sound did not change";
    EXPECT_LT(*muted, *full / 50);

    session.click("speaker");
    std::optional<int> restored = levelAfterAChangeFrom(*muted);
    ASSERT_TRUE(restored.has_value()) << "the sound did not change";
    EXPECT_NEAR(double(*restored) / *full, 1.0, 0.1);

    session.click("close");
    expectPreviewEndedWith(0);
}

using Keyboard = PlayerEndToEnd;

struct KeyStep {
    const char* name;
    unsigned long key;
    bool shift;
    int second;  // where the clock stands after the key
};

// Each key moves the playback of the forty-second clip by its amount from where it stood. Paused,
// the clock stands: each step starts on the key picture the one before landed on (there is one
// each second), so the clock shows exactly that second plus the step, and nothing in between.
// Space pauses (the button shows play) and plays on from where the clock stood.
TEST_F(Keyboard, KeysMoveThePlayback)
{
    constexpr int Duration = 40;
    ASSERT_NO_FATAL_FAILURE(startPlaying("long_clip.mp4"));
    std::vector<int> seen;
    ASSERT_TRUE(waitForSecond(Duration, 1, seen));
    session.focusPlayer();
    session.pressKey(XK_space);
    reference.find<toolkit::Option>("playPauseOpt")->setSelected(true);
    settleHere();
    EXPECT_TRUE(comesToLookLike(reference.controlRect("playPauseOpt"), 5s)) << "the button shows play";

    const KeyStep steps[] = {
        {"Home", XK_Home, false, 0},      {"Right", XK_Right, false, 5},       {"Right", XK_Right, false, 10},
        {"Left", XK_Left, false, 5},      {"Shift+Right", XK_Right, true, 35}, {"Page Down", XK_Next, false, 5},
        {"Page Up", XK_Prior, false, 35}, {"Shift+Left", XK_Left, true, 5},    {"Left", XK_Left, false, 0},
    };
    for (const KeyStep& step : steps) {
        const std::optional<int> before = shownSecond(Duration);
        seen.clear();
        session.pressKey(step.key, step.shift);
        EXPECT_TRUE(waitForSecond(Duration, step.second, seen)) << step.name << " from " << before.value_or(-1);
        std::erase(seen, before.value_or(-1));
        EXPECT_EQ(seen, std::vector<int>{step.second}) << step.name << " from " << before.value_or(-1);
    }

    seen.clear();
    session.pressKey(XK_space);
    EXPECT_TRUE(waitForSecond(Duration, 1, seen)) << "Space plays on";
    EXPECT_EQ(seen, (std::vector<int>{0, 1})) << "Space plays on from where the clock stood";

    session.pressKey(XK_Escape);
    expectPreviewEndedWith(0);
}

// Tab moves the focus ring to the data tab (after the caption's close button and the first two
// tabs) and Enter selects it; Space on the focused preview tab selects that one again.
TEST_F(Keyboard, TabAndEnterSelectThePages)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("long_clip.mp4"));
    session.focusPlayer();
    for (int i = 0; i < 4; ++i)
        session.pressKey(XK_Tab);
    session.pressKey(XK_Return);
    EXPECT_TRUE(pump([&] { return !isMapped(videoWindow()); }, 5s)) << "the data tab hides the video";
    session.pressKey(XK_Tab, true);
    session.pressKey(XK_Tab, true);
    session.pressKey(XK_space);
    EXPECT_TRUE(pump([&] { return isMapped(videoWindow()); }, 5s)) << "the preview tab shows the video again";
    session.pressKey(XK_Escape);
    expectPreviewEndedWith(0);
}

// Each Down lowers the volume by a step of 4 dB, the first one audibly; M mutes and unmutes to
// the step it left; Up brings the full volume back.
TEST_F(PlayerWithRecordedSound, KeysSetTheVolume)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("h264_aac.mp4"));
    std::optional<int> full;
    for (int i = 0; i < 20 && full.value_or(0) < 8000; ++i)
        full = nextPeak();
    ASSERT_GE(full.value_or(0), 8000) << "no tone reached the sound device";
    session.focusPlayer();

    struct VolumeStep {
        const char* name;
        unsigned long key;
        int presses;
        double share;  // of the full volume
    };
    const VolumeStep steps[] = {
        {"the first Down, 4 dB", XK_Down, 1, 0.63},
        {"two more Down, 12 dB", XK_Down, 2, 0.25},
        {"M mutes", XK_m, 1, 0.0},
        {"M unmutes", XK_m, 1, 0.25},
        {"Up", XK_Up, 3, 1.0},
    };
    int level = *full;
    for (const VolumeStep& step : steps) {
        for (int i = 0; i < step.presses; ++i)
            session.pressKey(step.key);
        std::optional<int> peak = levelAfterAChangeFrom(level);
        ASSERT_TRUE(peak.has_value()) << step.name << ": the sound did not change";
        EXPECT_NEAR(double(*peak) / *full, step.share, 0.08) << step.name;
        level = *peak;
    }
    session.click("close");
    expectPreviewEndedWith(0);
}

}  // namespace
}  // namespace movira::test
