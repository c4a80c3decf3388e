// The preview window's full-screen view, end to end: the real Movira.exe on the test's private X
// server, whose screen the test splits into two monitors side by side.
#include "tests/app/player_fixture.h"
#include "tests/support/xvfb_environment.h"

#include "tools/preview_host/pointer_click.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <functional>

namespace movira::test {
namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
[[maybe_unused]] const auto* const runtimeFolder = ::testing::AddGlobalTestEnvironment(new PrivateRuntimeFolder);

// Two monitors side by side on the test's X server while the object lives: the left third of
// the screen, and the rest, which holds the screen's output.
class SplitScreen {
public:
    SplitScreen()
    {
        Display* connection = platform::display();
        const int screen = DefaultScreen(connection);
        const int width = DisplayWidth(connection, screen);
        const int height = DisplayHeight(connection, screen);
        left_ = {0, 0, width / 3, height};
        right_ = {width / 3, 0, width, height};
        XRRScreenResources* resources = XRRGetScreenResources(connection, root());
        RROutput output = resources && resources->noutput > 0 ? resources->outputs[0] : None;
        add("MOVIRA-LEFT", left_, nullptr);
        add("MOVIRA-RIGHT", right_, output == None ? nullptr : &output);
        if (resources)
            XRRFreeScreenResources(resources);
        XSync(connection, False);
    }

    ~SplitScreen()
    {
        for (const char* name : {"MOVIRA-LEFT", "MOVIRA-RIGHT"})
            XRRDeleteMonitor(platform::display(), root(), XInternAtom(platform::display(), name, False));
        XSync(platform::display(), False);
    }

    // The monitor that holds the middle of the window.
    const platform::Rect& holding(const platform::Rect& window) const
    {
        return left_.contains({(window.left + window.right) / 2, (window.top + window.bottom) / 2}) ? left_ : right_;
    }

    // The monitors the server reports.
    static std::vector<platform::Rect> monitors()
    {
        int count = 0;
        XRRMonitorInfo* info = XRRGetMonitors(platform::display(), root(), True, &count);
        std::vector<platform::Rect> rects;
        for (int i = 0; i < count; ++i)
            rects.push_back({info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height});
        if (info)
            XRRFreeMonitors(info);
        return rects;
    }

private:
    static ::Window root() { return DefaultRootWindow(platform::display()); }

    static void add(const char* name, const platform::Rect& rect, RROutput* output)
    {
        XRRMonitorInfo monitor{};
        monitor.name = XInternAtom(platform::display(), name, False);
        monitor.x = rect.left;
        monitor.y = rect.top;
        monitor.width = rect.width();
        monitor.height = rect.height();
        monitor.mwidth = rect.width() / 4;
        monitor.mheight = rect.height() / 4;
        monitor.noutput = output ? 1 : 0;
        monitor.outputs = output;
        XRRSetMonitor(platform::display(), root(), &monitor);
    }

    platform::Rect left_;
    platform::Rect right_;
};

std::string describe(const platform::Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class FullScreen : public PlayerEndToEnd {
protected:
    platform::Rect videoGeometry() const
    {
        platform::WindowHandle video = videoWindow();
        return video == platform::NoWindow ? platform::Rect{} : geometry(video);
    }

    bool fillsTheMonitor() const
    {
        return session.playerRect() == monitor &&
               videoGeometry() == platform::Rect{0, 0, monitor.width(), monitor.height()};
    }

    // The whole monitor is the video's, with the control bar over its bottom edge when it shows.
    bool waitForFullScreen(bool barShown)
    {
        return pump([&] { return fillsTheMonitor() && barShows() == barShown; }, 10s);
    }

    // The bar's background shows across the monitor just below the bar's top edge, above its
    // controls.
    bool barShows() const
    {
        constexpr std::uint32_t BarBackground = 0xDCDCDC;
        const int row = monitor.bottom - barHeight() + 2;
        const Pixels pixels = grabScreen({monitor.left, row, monitor.right, row + 1});
        const auto count = std::count(pixels.rgb.begin(), pixels.rgb.end(), BarBackground);
        return count > monitor.width() * 8 / 10;
    }

    // Where the picture shows above the bar's place: the bounds of what is not black.
    platform::Rect pictureRect(const Pixels& pixels) const
    {
        platform::Rect bounds{pixels.rect.right, pixels.rect.bottom, pixels.rect.left, pixels.rect.top};
        for (int y = pixels.rect.top; y < pixels.rect.bottom; ++y)
            for (int x = pixels.rect.left; x < pixels.rect.right; ++x) {
                const std::uint32_t p = pixels.at(x, y);
                if ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) > 48)
                    bounds = {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
                              std::max(bounds.bottom, y + 1)};
            }
        return bounds.left < bounds.right ? bounds : platform::Rect{};
    }

    // The places of the picture on the next `count` pictures the screen shows (each one unlike the
    // one before), while the bar shows or not as asked; fewer when the bar changes or pictures stop.
    std::vector<platform::Rect> picturePlaces(int count, bool barShown) const
    {
        const platform::Rect area{monitor.left, monitor.top, monitor.right, monitor.bottom - barHeight()};
        std::vector<platform::Rect> places;
        Pixels last;
        pump(
            [&] {
                if (int(places.size()) >= count || barShows() != barShown)
                    return true;
                Pixels now = grabScreen(area);
                if (now.rgb != last.rgb)
                    places.push_back(pictureRect(now));
                last = std::move(now);
                return int(places.size()) >= count;
            },
            5s);
        return places;
    }

    bool waitForWindow(const platform::Rect& window, const platform::Rect& video)
    {
        return pump([&] { return session.playerRect() == window && videoGeometry() == video; }, 10s);
    }

    int barHeight() const { return reference.controlRect("medioSetHor").height(); }

    // The pointer moves across the middle of the video.
    void movePointerOverTheVideo()
    {
        Display* connection = platform::display();
        for (int step = 0; step < 3; ++step)
            XTestFakeMotionEvent(connection, -1, monitor.left + monitor.width() / 2 + 10 * step,
                                 monitor.top + monitor.height() / 3, CurrentTime);
        XSync(connection, False);
    }

    void doubleClickTheVideo()
    {
        platform::Rect player = session.playerRect();
        platform::Rect video = videoGeometry();
        const platform::Point middle{player.left + (video.left + video.right) / 2,
                                     player.top + (video.top + video.bottom) / 2};
        std::string error;
        host::clickAt(middle, error);
        host::clickAt(middle, error);
    }

    SplitScreen split;
    platform::Rect monitor;  // the one holding the window before it fills it
};

TEST_F(FullScreen, TheTestScreenHasTwoMonitors)
{
    EXPECT_EQ(SplitScreen::monitors().size(), 2u) << "the full-screen cases need a second monitor";
}

// F fills the monitor the window is on; the bar shows over its bottom edge, hides when the
// pointer rests, shows again when it moves; Esc brings the window back exactly as it was. F and
// a double-click on the video do the same both ways.
TEST_F(FullScreen, FillsTheMonitorAndReturnsToTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("long_clip.mp4"));
    const platform::Rect window = session.playerRect();
    const platform::Rect video = videoGeometry();
    monitor = split.holding(window);

    session.focusPlayer();
    session.pressKey(XK_f);
    ASSERT_TRUE(waitForFullScreen(true)) << "window " << describe(session.playerRect()) << ", video "
                                         << describe(videoGeometry());
    EXPECT_TRUE(waitForFullScreen(false)) << "the bar stays while the pointer rests";
    movePointerOverTheVideo();
    EXPECT_TRUE(waitForFullScreen(true)) << "the pointer moved: the bar shows";
    EXPECT_TRUE(waitForFullScreen(false)) << "the bar hides again";
    session.pressKey(XK_Escape);
    EXPECT_TRUE(waitForWindow(window, video))
        << "Esc: window " << describe(session.playerRect()) << ", video " << describe(videoGeometry());
    EXPECT_TRUE(session.playerRunning()) << "Esc in full screen leaves it and keeps the preview";

    session.pressKey(XK_f);
    EXPECT_TRUE(waitForFullScreen(true));
    session.pressKey(XK_f);
    EXPECT_TRUE(waitForWindow(window, video)) << "F again";

    doubleClickTheVideo();
    EXPECT_TRUE(waitForFullScreen(true)) << "a double-click fills the monitor";
    doubleClickTheVideo();
    EXPECT_TRUE(waitForWindow(window, video)) << "a double-click returns";

    session.pressKey(XK_Escape);
    expectPreviewEndedWith(0);
}

// The bar floats over the picture: the picture keeps its size and place when the bar shows.
TEST_F(FullScreen, ThePictureKeepsItsSizeWhenTheBarShows)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("long_clip.mp4"));
    monitor = split.holding(session.playerRect());
    session.focusPlayer();
    session.pressKey(XK_f);
    ASSERT_TRUE(waitForFullScreen(true));
    ASSERT_TRUE(waitForFullScreen(false));
    const std::vector<platform::Rect> alone = picturePlaces(3, false);
    ASSERT_EQ(alone.size(), 3u) << "no pictures without the bar";
    ASSERT_GT(alone.back().width(), 0);
    movePointerOverTheVideo();
    ASSERT_TRUE(pump([&] { return barShows(); }, 5s));
    // The first pictures after the bar shows are those a resized video would redraw.
    const std::vector<platform::Rect> underBar = picturePlaces(8, true);
    ASSERT_EQ(underBar.size(), 8u) << "no pictures under the bar";
    for (const platform::Rect& place : underBar)
        EXPECT_EQ(describe(place), describe(alone.back())) << "without the bar the picture was there";
    session.pressKey(XK_Escape);
    session.pressKey(XK_Escape);
    expectPreviewEndedWith(0);
}

// The end overlay covers the whole monitor in full screen, and goes back over the video area
// with the window. The end comes from a skip past it; whether the bar shows meanwhile (it hides
// when the pointer rests) does not matter.
TEST_F(FullScreen, TheEndOverlayCoversTheMonitor)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying("video_audio_subs.mkv"));
    monitor = split.holding(session.playerRect());
    session.focusPlayer();
    session.pressKey(XK_f);
    ASSERT_TRUE(pump([&] { return fillsTheMonitor(); }, 10s))
        << "window " << describe(session.playerRect()) << ", video " << describe(videoGeometry());
    session.pressKey(XK_Right, true);
    ASSERT_TRUE(pump([&] { return overlayWindow() != platform::NoWindow && isMapped(overlayWindow()); }, 20s));
    EXPECT_TRUE(pump([&] { return overlayRect() == monitor; }, 5s)) << "overlay " << describe(overlayRect());
    session.pressKey(XK_Escape);
    const platform::Rect player = session.playerRect();
    EXPECT_TRUE(pump(
        [&] {
            platform::Rect overlay = overlayRect();
            platform::Rect video = videoGeometry();
            return session.playerRect() != monitor && overlay.left == session.playerRect().left + video.left &&
                   overlay.top == session.playerRect().top + video.top && overlay.width() == video.width();
        },
        10s))
        << "overlay " << describe(overlayRect()) << ", window " << describe(player);
    session.click("close");
    expectPreviewEndedWith(0);
}

}  // namespace
}  // namespace movira::test
