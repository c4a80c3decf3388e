/*
 * Drives the main window with real pointer events and checks what its controls report and how they
 * change. The fixture's window records each notification in order, so a test can compare the whole
 * list and catch extra entries as well as missing ones. Screen points are worked out from the
 * window's current rectangle, and every pointer helper settles before it returns, so results can
 * be read straight after it. The control bar tests build a ControlBar over the same window with no
 * player and feed it keys and clicks.
 */
#include <gtest/gtest.h>

#include "engine/player/player_controller.h"
#include "platform/window_registry.h"
#include "tests/ui/ui_test_support.h"
#include "toolkit/label.h"
#include "toolkit/option.h"
#include "toolkit/slider.h"
#include "toolkit/tab_layout.h"
#include "toolkit/vertical_layout.h"
#include "ui/control_bar.h"
#include "ui/skin_package_loader.h"
#include "ui/volume_steps.h"

namespace movira {
namespace {

using Notifications = std::vector<std::pair<std::string, std::string>>;

class MainWindowInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSkinPackage();
        ASSERT_TRUE(window.create(platform::NoWindow, "MOVIRA_", toolkit::WS_POPUP | toolkit::WS_VISIBLE,
                                  toolkit::WS_EX_TOOLWINDOW));
        XMoveWindow(platform::display(), window.handle(), 20, 20);
        window.find<toolkit::TabLayout>("fileTab")->selectItem(4);
        // Settles after the move and the page change, so that points computed later use the final
        // place and layout.
        test::settle();
    }

    // The name must exist in the layout, as the result is dereferenced unchecked.
    toolkit::Control& control(const char* name) { return *window.findControl(name); }
    // A negative offset means the control's middle on that axis; others count from its left or top
    // edge.
    platform::Point at(const char* name, int dx = -1, int dy = -1)
    {
        return test::screenPoint(window, control(name), dx, dy);
    }
    // Ignores order and repeats. Tests that care about either compare the whole list.
    bool received(const std::string& type, const std::string& sender) const
    {
        for (auto& [t, s] : window.notifications)
            if (t == type && s == sender)
                return true;
        return false;
    }

    test::RecordingWnd window{"preview.xml"};
};

TEST_F(MainWindowInput, ButtonClickNotifiesWithItsSender)
{
    test::clickAt(at("speedUp"));
    EXPECT_EQ(window.notifications, (Notifications{{"click", "speedUp"}}));
}

TEST_F(MainWindowInput, ReleaseAwayFromTheButtonIsNoClick)
{
    test::movePointer(at("speedDown"));
    test::pressButton(Button1);
    // The label is just a place off the button: a click needs both the press and the release on
    // it.
    test::movePointer(at("timeLab"));
    test::releaseButton(Button1);
    EXPECT_TRUE(window.notifications.empty());
}

TEST_F(MainWindowInput, OptionsOfAGroupExcludeEachOtherAndOnlyTheNewOneNotifies)
{
    auto& preview = *window.find<toolkit::Option>("PreviewBtn");
    auto& info = *window.find<toolkit::Option>("FileInfoBtn");
    // The other option has to be selected at the start, or the click would not show the group
    // changing.
    ASSERT_TRUE(preview.isSelected());
    test::clickAt(at("FileInfoBtn"));
    EXPECT_TRUE(info.isSelected());
    EXPECT_FALSE(preview.isSelected());
    // The click is recorded before the selection change, and PreviewBtn losing its selection
    // reports nothing.
    EXPECT_EQ(window.notifications, (Notifications{{"click", "FileInfoBtn"}, {"selectchanged", "FileInfoBtn"}}));

    // Pressing the selected one again changes nothing.
    window.notifications.clear();
    test::clickAt(at("FileInfoBtn"));
    EXPECT_TRUE(info.isSelected());
    // Only the selection change is ruled out here; the click itself may still be recorded.
    EXPECT_FALSE(received("selectchanged", "FileInfoBtn"));
}

TEST_F(MainWindowInput, OptionWithoutGroupTogglesAndNotifiesEachTime)
{
    // With no group to hold it selected, a second click clears the option again, so two clicks
    // give four entries.
    auto& playPause = *window.find<toolkit::Option>("playPauseOpt");
    test::clickAt(at("playPauseOpt"));
    EXPECT_TRUE(playPause.isSelected());
    test::clickAt(at("playPauseOpt"));
    EXPECT_FALSE(playPause.isSelected());
    EXPECT_EQ(window.notifications, (Notifications{{"click", "playPauseOpt"},
                                                   {"selectchanged", "playPauseOpt"},
                                                   {"click", "playPauseOpt"},
                                                   {"selectchanged", "playPauseOpt"}}));
    // A change by code is silent.
    window.notifications.clear();
    playPause.setSelected(true);
    test::settle();
    EXPECT_TRUE(window.notifications.empty());
}

TEST_F(MainWindowInput, SliderReportsOnReleaseAndIgnoresValuesSetByCodeWhileHeld)
{
    auto& seek = *window.find<toolkit::Slider>("playSeek");
    const toolkit::Rect& r = seek.rect();
    // Pressing a quarter of the way along brings the value to about 25 at once, without a drag.
    test::movePointer(at("playSeek", r.width() / 4, 2));
    test::pressButton(Button1);
    EXPECT_TRUE(seek.isThumbHeld());
    EXPECT_TRUE(window.notifications.empty());
    int held = seek.value();
    EXPECT_NEAR(held, 25, 2);
    // While the thumb is held the pointer decides the value, so this 90 must be dropped and not
    // applied later either.
    seek.setValue(90);
    EXPECT_EQ(seek.value(), held);
    test::movePointer(at("playSeek", r.width() * 3 / 4, 2));
    test::releaseButton(Button1);
    // The press and the drag stayed silent; the single entry comes from the release, with the
    // value at about 75.
    EXPECT_EQ(window.notifications, (Notifications{{"valuechanged", "playSeek"}}));
    EXPECT_NEAR(seek.value(), 75, 2);
    // Once released, code sets the value again.
    seek.setValue(10);
    EXPECT_EQ(seek.value(), 10);
}

TEST_F(MainWindowInput, EachWheelStepMovesTheSliderByItsStepAndNotifies)
{
    auto& volume = *window.find<toolkit::Slider>("audioSlid");
    volume.setMaxValue(128);
    volume.setValue(100);
    // X reports the wheel as buttons: 4 is a step up and 5 a step down. From 100 the value goes
    // 101, 102, 101, and each step is notified separately.
    test::wheelAt(at("audioSlid"), Button4);
    test::wheelAt(at("audioSlid"), Button4);
    test::wheelAt(at("audioSlid"), Button5);
    EXPECT_EQ(volume.value(), 101);
    EXPECT_EQ(window.notifications, (Notifications{{"valuechanged", "audioSlid"},
                                                   {"valuechanged", "audioSlid"},
                                                   {"valuechanged", "audioSlid"}}));
}

TEST_F(MainWindowInput, DraggingTheCaptionTextMovesTheWindow)
{
    auto before = platform::windowRect(window.handle()).value();
    // The title text is the caption band's first label.
    test::movePointer({before.left + 40, before.top + 24});
    test::pressButton(Button1);
    test::movePointer({before.left + 90, before.top + 64});
    // The second move must add to the first: 50, 40 and then 50, 20 more make the 100, 60 expected
    // below.
    test::movePointer({before.left + 140, before.top + 84});
    test::releaseButton(Button1);
    auto after = platform::windowRect(window.handle()).value();
    EXPECT_EQ(after.left - before.left, 100);
    EXPECT_EQ(after.top - before.top, 60);
    EXPECT_TRUE(window.notifications.empty());
}

TEST_F(MainWindowInput, PressingAButtonInTheCaptionBandDoesNotMoveTheWindow)
{
    auto before = platform::windowRect(window.handle()).value();
    test::movePointer(at("closebtn"));
    test::pressButton(Button1);
    // The release is also away from the button, so the press turns into neither a window move nor
    // a click.
    test::movePointer({before.left + 300, before.top + 200});
    test::releaseButton(Button1);
    auto after = platform::windowRect(window.handle()).value();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_TRUE(window.notifications.empty());
}

TEST_F(MainWindowInput, DataViewScrollsWithTheWheelOnceItsTextOverflows)
{
    std::string lines;
    // Eighty lines, enough to overflow the view. Counting from 10 to 89 keeps every line at eight
    // digits.
    for (int i = 0; i < 80; ++i)
        lines += "000000" + std::to_string(10 + i) + "\n";
    window.find<toolkit::Label>("OffsetLabel")->setText(lines);
    window.find<toolkit::TabLayout>("pageTab")->selectItem(1);
    test::settle();
    // The scrolling layout is two levels above the label; if the nesting changes, the cast may
    // give null and the assertion stops the test.
    auto* area = dynamic_cast<toolkit::VerticalLayout*>(control("OffsetLabel").parent()->parent());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->scrollBar()->isVisible());
    EXPECT_EQ(area->scrollBar()->rect().width(), 10);
    int top = control("OffsetLabel").rect().top;
    // The pointer is over the data text while the offsets are measured, so the test shows that the
    // offset column scrolls with the wheel there.
    platform::Point overText = at("DataViewLabel", 10, 10);
    test::wheelAt(overText, Button5);
    EXPECT_GT(area->scrollPosition(), 0);
    // Scrolling moves the content up by exactly the scroll position.
    EXPECT_EQ(control("OffsetLabel").rect().top, top - area->scrollPosition());
    test::wheelAt(overText, Button4);
    EXPECT_EQ(area->scrollPosition(), 0);
}

// Before any file plays the bar's controls change only themselves.
TEST_F(MainWindowInput, TheControlBarNamesItsKeysAndWorksTheVolumeWithoutAPlayer)
{
    // A const unique_ptr cannot be copied or moved, so the bar can only refer to it. It is
    // declared first in order to outlive the bar.
    const std::unique_ptr<PlayerController> noPlayer;
    ControlBar bar(window, noPlayer, {});
    EXPECT_EQ(control("playPauseOpt").tooltip(), "播放/暂停 (空格)");
    EXPECT_EQ(control("speedDown").tooltip(), "后退 30 秒 (Shift+←, PageDown)");
    EXPECT_EQ(control("speedUp").tooltip(), "前进 30 秒 (Shift+→, PageUp)");
    EXPECT_EQ(control("audioOnOff").tooltip(), "静音 (M)");
    EXPECT_EQ(control("audioSlid").tooltip(), "音量 (↑ ↓)");

    auto& volume = *window.find<toolkit::Slider>("audioSlid");
    EXPECT_EQ(volume.maxValue(), VolumeSteps);
    EXPECT_EQ(volume.value(), VolumeSteps);
    // onKey() returns true for a key that it acts on, even with no player, and false for one
    // without an action, such as End below.
    EXPECT_TRUE(bar.onKey({platform::VK_DOWN}));
    EXPECT_EQ(volume.value(), VolumeSteps - 1);
    test::clickAt(at("audioOnOff"));
    EXPECT_EQ(volume.value(), 0);
    EXPECT_TRUE(bar.onKey({'M'}));
    // Unmuting brings back the step from before the mute, not full volume: with ten steps the
    // slider goes 10, 9, 0, 9.
    EXPECT_EQ(volume.value(), VolumeSteps - 1);
    EXPECT_FALSE(bar.onKey({platform::VK_END}));
    test::clickAt(at("playPauseOpt"));
    EXPECT_TRUE(window.find<toolkit::Option>("playPauseOpt")->isSelected());
}

// The speaker shows a muted speaker while the sound is off, by its click, M or the slider at 0,
// and the layout's speaker again once it is on.
TEST_F(MainWindowInput, TheSpeakerShowsWhenTheSoundIsOff)
{
    const std::unique_ptr<PlayerController> noPlayer;
    ControlBar bar(window, noPlayer, {});
    const toolkit::Control& speaker = control("audioOnOff");
    // A copy, while `speaker` is a reference that follows later changes, so the layout's image
    // stays available for comparison.
    const std::string sounding = speaker.bkImage().file;
    EXPECT_EQ(sounding, "preview/voice.png");
    test::clickAt(at("audioOnOff"));
    EXPECT_EQ(speaker.bkImage().file, MutedSpeakerImage);
    EXPECT_TRUE(bar.onKey({'M'}));
    EXPECT_EQ(speaker.bkImage().file, sounding);
    // Unmuting has restored full volume, so one press per step ends exactly at 0.
    for (int step = VolumeSteps; step > 0; --step)
        EXPECT_TRUE(bar.onKey({platform::VK_DOWN}));
    EXPECT_EQ(speaker.bkImage().file, MutedSpeakerImage) << "the slider at 0";
    // One step up from 0 is enough to turn the sound, and the picture, back on.
    EXPECT_TRUE(bar.onKey({platform::VK_UP}));
    EXPECT_EQ(speaker.bkImage().file, sounding);
}

// The mapped top-level window whose name is `name`, if there is one.
bool tooltipShown(const std::string& name)
{
    Display* connection = platform::display();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    bool shown = false;
    XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count);
    for (unsigned k = 0; k < count; ++k) {
        char* title = nullptr;
        XWindowAttributes attributes{};
        // Windows without a name give no title and are skipped. A title that is returned belongs
        // to the caller and has to be freed.
        if (XFetchName(connection, children[k], &title) && title) {
            XGetWindowAttributes(connection, children[k], &attributes);
            // Once a match is found it stays found, while the loop goes on to free the remaining
            // titles. A tooltip window that exists but is unmapped does not count.
            shown = shown || (name == title && attributes.map_state == IsViewable);
            XFree(title);
        }
    }
    if (children)
        XFree(children);
    return shown;
}

TEST_F(MainWindowInput, ButtonShowsItsTooltipWhileThePointerRestsOnIt)
{
    const std::string tip = "越早恢复，文件恢复率越高";
    test::movePointer(at("recoverBtn"));
    // The tooltip need not appear at once, so the loop runs until it does, for two seconds at
    // most.
    EXPECT_TRUE(test::pumpUntil([&] { return tooltipShown(tip); }));
    test::movePointer(at("timeLab"));
    EXPECT_TRUE(test::pumpUntil([&] { return !tooltipShown(tip); }));
}

TEST_F(MainWindowInput, DisabledWindowIgnoresInput)
{
    platform::setWindowEnabled(window.handle(), false);
    auto before = platform::windowRect(window.handle()).value();
    test::clickAt(at("FileInfoBtn"));
    test::wheelAt(at("audioSlid"), Button4);
    // The same caption drag that moves an enabled window by 100, 60 must leave this one in place.
    test::movePointer({before.left + 40, before.top + 24});
    test::pressButton(Button1);
    test::movePointer({before.left + 140, before.top + 84});
    test::releaseButton(Button1);
    EXPECT_TRUE(window.notifications.empty());
    EXPECT_TRUE(window.find<toolkit::Option>("PreviewBtn")->isSelected());
    EXPECT_EQ(platform::windowRect(window.handle())->left, before.left);

    platform::setWindowEnabled(window.handle(), true);
    // Repeating the click with the window enabled shows that the silence before came from the
    // disabling, not from a point that missed the control.
    test::clickAt(at("FileInfoBtn"));
    EXPECT_TRUE(received("selectchanged", "FileInfoBtn"));
}

}  // namespace
}  // namespace movira
