#pragma once

// The fixtures of the end-to-end tests: the real Movira.exe started as the host starts it, on the
// test's private X server, with the player's sound recorded where a test listens to it.
#include <gtest/gtest.h>

#include "tests/app/player_session.h"

#include "platform/window_placement.h"
#include "platform/x11_connection.h"
#include "toolkit/container.h"
#include "toolkit/tab_layout.h"
#include "ui/skin_package_loader.h"

#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace movira::test {

namespace fs = std::filesystem;

// Players of one user share one single-instance lock in the user's runtime folder: a player of
// another test run on the machine would make every player started here a second instance, which
// exits at once. The players of this program get a runtime folder of their own.
class PrivateRuntimeFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/movira-e2e-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

private:
    fs::path folder_;
};

// Whether `first` is among the events and came before the first `then`.
inline bool happenedBefore(const std::vector<std::string>& events, const std::string& first, const std::string& then)
{
    auto a = std::find(events.begin(), events.end(), first);
    auto b = std::find(events.begin(), events.end(), then);
    return a != events.end() && b != events.end() && a < b;
}

inline constexpr int LoadingPage = 0;
inline constexpr int MediaPage = 4;
inline constexpr int FailedPage = 5;
inline constexpr int TooLargePage = 7;

class PlayerEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // No sound card on a test machine; the dummy driver keeps real-time pace.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        loadSkinPackage();
    }

    // The player shows `page` of its file pages: the whole page area for the static pages but for
    // the loading page's ring, which turns; the recover strip for the media page (the rest of it
    // is video and a moving control bar).
    bool showsPage(int page)
    {
        reference.showPage(0, page);
        if (page == MediaPage)
            return looksLike(session, reference, reference.controlRect("MedioRecLayout"));
        const platform::Rect area = reference.controlRect("fileTab");
        if (page != LoadingPage)
            return looksLike(session, reference, area);
        const platform::Rect ring = ringRect();
        return looksLike(session, reference, {area.left, area.top, area.right, ring.top}) &&
               looksLike(session, reference, {area.left, ring.bottom, area.right, area.bottom});
    }

    // The loading page's ring, in window coordinates (the control has no name: it is the page's
    // one control with a picture).
    platform::Rect ringRect() const
    {
        auto* page = dynamic_cast<toolkit::Container*>(
            reference.find<toolkit::TabLayout>("fileTab")->children()[LoadingPage].get());
        if (!page)
            return {};
        for (const auto& control : page->children()) {
            if (!control->bkImage().isEmpty())
                return control->rect();
        }
        return {};
    }

    std::vector<std::uint32_t> ringPixels() const
    {
        const platform::Rect ring = ringRect();
        const platform::Rect player = session.playerRect();
        return grabScreen(
                   {player.left + ring.left, player.top + ring.top, player.left + ring.right, player.top + ring.bottom})
            .rgb;
    }

    bool waitForPage(int page, std::chrono::seconds deadline = 20s)
    {
        return pump([&] { return showsPage(page); }, deadline);
    }

    // Waits until the player's window shows in `region` (window coordinates) what the reference
    // shows there; a failure tells where the two differ.
    ::testing::AssertionResult comesToLookLike(const platform::Rect& region, std::chrono::milliseconds timeout = 10s)
    {
        if (pump([&] { return looksLike(session, reference, region); }, timeout))
            return ::testing::AssertionSuccess();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        return ::testing::AssertionFailure() << describeDifference(session, reference, region, name);
    }

    ::testing::AssertionResult waitForClock(const std::string& text)
    {
        reference.showPage(0, MediaPage);
        reference.setText("timeLab", text);
        return comesToLookLike(reference.controlRect("timeLab"));
    }

    // The second the player's clock shows for a file of `duration` seconds; nothing while it shows
    // another text. The clock's faces are drawn by the reference window, once per duration.
    std::optional<int> shownSecond(int duration)
    {
        const platform::Rect clock = reference.controlRect("timeLab");
        auto labelOn = [&](const platform::Rect& window) {
            return grabScreen({window.left + clock.left, window.top + clock.top, window.left + clock.right,
                               window.top + clock.bottom})
                .rgb;
        };
        if (clockFacesDuration_ != duration) {
            reference.showPage(0, MediaPage);
            clockFaces_.clear();
            for (int second = 0; second <= duration; ++second) {
                reference.setText("timeLab", clockText(second) + "/" + clockText(duration));
                clockFaces_.push_back(labelOn(reference.screenRect()));
            }
            clockFacesDuration_ = duration;
        }
        const auto shown = std::find(clockFaces_.begin(), clockFaces_.end(), labelOn(session.playerRect()));
        if (shown == clockFaces_.end())
            return std::nullopt;
        return int(shown - clockFaces_.begin());
    }

    // Waits until the clock shows `second`; `seen` collects every second it showed meanwhile.
    bool waitForSecond(int duration, int second, std::vector<int>& seen)
    {
        return pump(
            [&] {
                const std::optional<int> shown = shownSecond(duration);
                if (shown && (seen.empty() || seen.back() != *shown))
                    seen.push_back(*shown);
                return shown == second;
            },
            10s);
    }

    static std::string clockText(int second)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
        return text;
    }

    // The media page's video area in window coordinates: the page less its margins of 10 and,
    // below, the recover strip (80) and the control bar (28), which the end overlay covers too.
    platform::Rect mediaArea(bool withControlBar) const
    {
        const platform::Rect page = reference.controlRect("fileTab");
        return {page.left + 10, page.top + 10, page.right - 10, page.bottom - 80 - (withControlBar ? 0 : 28)};
    }

    platform::WindowHandle videoWindow() const
    {
        auto children = childrenOf(session.playerWindow());
        return children.size() == 1 ? children.front() : platform::NoWindow;
    }

    platform::WindowHandle overlayWindow() const
    {
        auto overlays = windowsNamed("XMLWnd", "");
        return overlays.size() == 1 ? overlays.front() : platform::NoWindow;
    }

    // Where the overlay is on the screen (a window manager may have framed it).
    platform::Rect overlayRect() const { return platform::windowRect(overlayWindow()).value_or(platform::Rect{}); }

    // The user's choice reached the host, the previewed file is gone (when a start message named
    // it) and so is the player.
    void expectPreviewEndedWith(std::intptr_t result, bool previewStarted = true)
    {
        ASSERT_TRUE(session.waitClosed()) << session.stateReport();
        EXPECT_EQ(*session.closedResult, result);
        EXPECT_TRUE(pump([&] { return !session.enableMessages.empty() && session.enableMessages.back() == 1; }, 5s))
            << "the host is enabled again after the close";
        auto status = session.waitExit();
        ASSERT_TRUE(status.has_value()) << "the player kept running after its result";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "exit status " << WEXITSTATUS(*status) << ", signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
        expectNoWindowLeft();
        if (previewStarted) {
            EXPECT_TRUE(pump([&] { return !fs::exists(session.previewedFile()); }, 5s));
        } else {
            EXPECT_TRUE(fs::exists(session.previewedFile())) << "no preview started, nothing to delete";
        }
        // The preview disappears first; the file is gone before the host hears the result and
        // gets its input back.
        const std::string closed = "closed " + std::to_string(result);
        const std::string events = ::testing::PrintToString(session.hostEvents);
        EXPECT_TRUE(happenedBefore(session.hostEvents, "window hidden", closed)) << events;
        EXPECT_TRUE(happenedBefore(session.hostEvents, closed, "host enabled")) << events;
        if (previewStarted) {
            EXPECT_TRUE(happenedBefore(session.hostEvents, "file deleted", closed)) << events;
        }
    }

    // Once the player has exited, none of the windows that came with it is left on the X server.
    void expectNoWindowLeft()
    {
        std::vector<platform::WindowHandle> left;
        EXPECT_TRUE(pump([&] { return (left = session.windowsSinceStart()).empty(); }, 5s))
            << left.size() << " windows left, the first " << left.front();
    }

    void startPlaying(const std::string& media, std::optional<std::int64_t> declaredSize = {})
    {
        ASSERT_TRUE(session.start(media, declaredSize));
        ASSERT_TRUE(session.waitReady());
        session.sendStart();
        ASSERT_TRUE(waitForPage(MediaPage));
    }

    PlayerSession session;
    ReferenceWindow reference;

private:
    std::vector<std::vector<std::uint32_t>> clockFaces_;
    int clockFacesDuration_ = -1;
};

// The player's sound written by SDL's disk audio driver: signed 16-bit samples, interleaved at
// the device's format.
class PlayerWithRecordedSound : public PlayerEndToEnd {
protected:
    // A tenth of a second of 48 kHz stereo.
    static constexpr std::uintmax_t WindowBytes = 48000 / 10 * 2 * 2;

    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", soundFile.c_str(), 1);
        // Twice a device buffer's 21 ms: the file plays at half speed, leaving time for every
        // change of volume before its end.
        setenv("SDL_DISKAUDIODELAY", "42", 1);
    }

    void TearDown() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        fs::remove(soundFile);
    }

    std::uintmax_t written() const
    {
        std::error_code error;
        std::uintmax_t size = fs::file_size(soundFile, error);
        return error ? 0 : size;
    }

    // The loudest sample of the next window the player writes; nothing when no sound comes.
    std::optional<int> nextPeak()
    {
        std::uintmax_t begin = written() & ~std::uintmax_t(1);
        if (!pump([&] { return written() >= begin + WindowBytes; }, 10s))
            return std::nullopt;
        std::ifstream file(soundFile, std::ios::binary);
        file.seekg(std::streamoff(begin));
        std::vector<std::int16_t> samples(WindowBytes / 2);
        file.read(reinterpret_cast<char*>(samples.data()), std::streamsize(WindowBytes));
        int peak = 0;
        for (std::int16_t sample : samples)
            peak = std::max(peak, std::abs(int(sample)));
        return peak;
    }

    // The level the sound settles at after a change away from `before`: the peak of the first of
    // two like windows once the level has moved off `before`; nothing when no change comes.
    std::optional<int> levelAfterAChangeFrom(int before)
    {
        constexpr int Moved = 1600, Steady = 330;  // a tenth and a fiftieth of the tone's peak
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::optional<int> previous;
        bool moved = false;
        while (std::chrono::steady_clock::now() < deadline) {
            std::optional<int> peak = nextPeak();
            if (!peak)
                return std::nullopt;
            moved = moved || std::abs(*peak - before) > Moved;
            if (moved && previous && std::abs(*peak - *previous) <= Steady)
                return previous;
            previous = moved ? peak : std::nullopt;
        }
        return std::nullopt;
    }

    const std::string soundFile = "/tmp/movira-e2e-sound-" + std::to_string(getpid()) + ".raw";
};

}  // namespace movira::test
