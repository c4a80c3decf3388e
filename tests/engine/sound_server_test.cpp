// Plays the flash-and-beep medium through a real sound server, a private PulseAudio with a null
// sink, into a real X window, as on a Debian desktop: the sound as the sink played it (recorded
// from its monitor) is judged against the pictures as the X server showed them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "engine/core/av_headers.h"
#include "engine/core/media_log.h"
#include "engine/player/seek_request.h"
// Before the X server helpers: Xlib defines Status, a name of the generator's.
#include "tools/test_media/flash_beep.h"

#include "tests/engine/log_capture.h"
#include "tests/engine/player_harness.h"
#include "tests/engine/standard_error_capture.h"
#include "tests/support/xvfb_environment.h"
#include "tools/sound_check/av_offsets.h"
#include "tools/sound_check/flash_watch.h"
#include "tools/sound_check/pulse_server.h"
#include "tools/sound_check/sink_recording.h"
#include "tools/sound_check/sound_analysis.h"

// Xlib's macros clash with GoogleTest's names: it comes last.
#include <X11/Xlib.h>

namespace movira::testing {
namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new test::XvfbEnvironment);

namespace medium = test_media::flash_beep;

constexpr int WindowWidth = 2 * medium::Width;
constexpr int WindowHeight = 2 * medium::Height;
// A row in the middle of the white bar.
constexpr int BarRow = WindowHeight * medium::BarRows / medium::Height / 2;
// The sound and the pictures agree this closely from the first second on.
constexpr double InStep = 0.030;
constexpr double PitchTolerance = 0.005;
// The sound is back this soon after the sink is.
constexpr double BackWithin = 2.0;
// A beep is judged once the recording reaches this far (seconds) past its flash.
constexpr double RecordedPast = 0.2;

// Waits for the condition under a generous deadline.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class SoundServerTest : public PlayerTest {
protected:
    void SetUp() override
    {
        const std::string& displayName = test::XvfbEnvironment::server().displayName();
        display_ = XOpenDisplay(displayName.c_str());
        ASSERT_NE(display_, nullptr);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, WindowWidth, WindowHeight, 0, 0, 0);
        XMapRaised(display_, window_);
        XSync(display_, False);
        ASSERT_TRUE(eventually([&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable;
        })) << "the output window was never shown";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "pulse", 1);
        player_.setWindowSizeQuery([] { return WindowSize{WindowWidth, WindowHeight}; });
        watch_ = std::make_unique<test::FlashWatch>(displayName, window_, BarRow, WindowWidth);
        ASSERT_TRUE(watch_->watching());
    }
    void TearDown() override
    {
        player_.stop();
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(AV_LOG_INFO);
        watch_.reset();
        if (display_) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }

    // A server, and a recording of its sink that plays in short blocks before the player comes.
    void startServer()
    {
        ASSERT_TRUE(server_.start()) << server_.error();
        startRecording();
    }
    void startRecording()
    {
        recording_ = std::make_unique<test::SinkRecording>(server_);
        ASSERT_TRUE(recording_->waitUntilRecording()) << "parec recorded nothing";
    }

    // SDL chooses its sound driver here, as the player's window does when it binds the output.
    void startPreview()
    {
        player_.setOutputWindow(window_);
        ASSERT_EQ(player_.open(mediaPath(medium::FileName), DisplayMode::Automatic), 1);
        player_.setPaused(Paused::No);
    }

    size_t flashCount() const { return watch_->flashes().size(); }
    bool waitForFlashes(size_t count)
    {
        return eventually([&] { return flashCount() >= count; });
    }

    // The offsets of the flashes from the given one on, each checked against the bound, once the
    // recording reaches past the last of them.
    void expectInStep(size_t firstFlash, size_t count, double bound, const char* when)
    {
        const std::vector<test::FlashWatch::Flash> flashes = watch_->flashes();
        ASSERT_GE(flashes.size(), firstFlash + count) << when;
        const double lastFlash = flashes[firstFlash + count - 1].notAfter;
        ASSERT_TRUE(eventually([&] {
            const test::SinkRecording::Take take = recording_->take();
            return !take.playedAt.empty() && take.playedAt.back() > lastFlash + RecordedPast;
        })) << when
            << ": the recording stopped";
        const std::vector<test::FlashWatch::Flash> judged(flashes.begin() + firstFlash,
                                                          flashes.begin() + firstFlash + count);
        const std::vector<test::AvOffset> offsets = test::avOffsets(judged, recording_->take());
        EXPECT_EQ(offsets.size(), count) << when << ": a flash had no beep";
        for (const test::AvOffset& offset : offsets)
            EXPECT_LE(offset.least(), bound) << when << ": the sound is " << offset.seconds * 1000 << " ms ("
                                             << "± " << offset.uncertainty * 1000 << ") after the picture";
    }

    void expectTruePitch()
    {
        const test::SinkRecording::Take take = recording_->take();
        const std::vector<size_t> beeps = test::loudOnsets(take.samples, test::PulseServer::SampleRate, 0.35, 0.5);
        ASSERT_GE(beeps.size(), 3u);
        // Between the second and third beeps: the steady tone alone.
        const size_t begin = beeps[1] + test::PulseServer::SampleRate / 10;
        const size_t end = beeps[2] - test::PulseServer::SampleRate / 20;
        const double frequency = test::toneFrequency(take.samples, begin, end, test::PulseServer::SampleRate);
        EXPECT_NEAR(frequency, medium::ToneFrequency, medium::ToneFrequency * PitchTolerance);
    }

    test::PulseServer server_{false};
    std::unique_ptr<test::SinkRecording> recording_;
    Display* display_ = nullptr;
    Window window_ = 0;
    std::unique_ptr<test::FlashWatch> watch_;
};

// The first picture waits for the sound: from the first second on the beeps sound with the flashes,
// at the tone's true pitch, in preview after preview.
TEST_F(SoundServerTest, SoundAndPicturesStartInStepAtTruePitch)
{
    startServer();
    for (int preview = 0; preview < 2; ++preview) {
        const size_t before = flashCount();
        startPreview();
        ASSERT_TRUE(waitForFlashes(before + 3)) << "preview " << preview;
        expectInStep(before, 3, InStep, "from the start");
        expectTruePitch();
        player_.stop();
        recording_->stop();
        startRecording();
    }
}

TEST_F(SoundServerTest, ASeekLandsInStep)
{
    startServer();
    startPreview();
    ASSERT_TRUE(waitForFlashes(2));
    player_.seekTo(6, 0);
    const double sought = test::steadySeconds();
    ASSERT_TRUE(eventually([&] {
        const auto flashes = watch_->flashes();
        return std::count_if(flashes.begin(), flashes.end(), [&](const auto& f) { return f.notBefore > sought; }) >= 3;
    }));
    const auto flashes = watch_->flashes();
    const auto firstAfter = std::find_if(flashes.begin(), flashes.end(),
                                         [&](const auto& f) { return f.notBefore > sought; });
    expectInStep(static_cast<size_t>(firstAfter - flashes.begin()), 3, InStep, "after the seek");
}

// A suspended sink holds SDL's sound thread inside the server: the pictures and the clock go on,
// and when the sink resumes the sound is back at once, in step with the pictures.
TEST_F(SoundServerTest, SoundComesBackAfterTheSinkWasSuspended)
{
    startServer();
    for (const int suspendSeconds : {1, 3}) {
        test::LogCapture log;
        startPreview();
        ASSERT_TRUE(waitForFlashes(flashCount() + 1));
        ASSERT_TRUE(server_.suspendSink(true));
        const size_t flashesBefore = flashCount();
        std::this_thread::sleep_for(std::chrono::seconds(suspendSeconds));
        EXPECT_GE(flashCount(), flashesBefore + static_cast<size_t>(suspendSeconds) - 1) << "the pictures stood still";
        ASSERT_TRUE(server_.suspendSink(false));
        const double resumed = test::steadySeconds();
        ASSERT_TRUE(eventually([&] { return test::firstSoundAfter(recording_->take(), resumed).has_value(); }))
            << "no sound after a suspend of " << suspendSeconds << " s";
        EXPECT_LE(*test::firstSoundAfter(recording_->take(), resumed) - resumed, BackWithin);
        const size_t afterResume = flashCount();
        ASSERT_TRUE(waitForFlashes(afterResume + 3));
        expectInStep(afterResume + 1, 2, InStep, "after the suspend");
        player_.stop();
    }
}

// The sink goes away (its module unloaded, as when a sound card is unplugged) and comes back: SDL's
// device is gone for good, so the player opens a new one; the terminal hears of it once each way.
TEST_F(SoundServerTest, SoundComesBackWhenTheSinkReturns)
{
    startServer();
    test::LogCapture log;
    startPreview();
    ASSERT_TRUE(waitForFlashes(1));
    ASSERT_TRUE(server_.removeSink());
    recording_->stop();
    const size_t flashesBefore = flashCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(server_.addSink());
    startRecording();
    const double returned = test::steadySeconds();
    EXPECT_GE(flashCount(), flashesBefore + 1) << "the pictures stood still without a sink";
    ASSERT_TRUE(eventually([&] { return test::firstSoundAfter(recording_->take(), returned).has_value(); }))
        << "the sound never came back";
    EXPECT_LE(*test::firstSoundAfter(recording_->take(), returned) - returned, BackWithin);
    const size_t afterReturn = flashCount();
    ASSERT_TRUE(waitForFlashes(afterReturn + 3));
    expectInStep(afterReturn + 1, 2, InStep, "after the sink returned");
    const auto saying = [&](const char* text) {
        const auto messages = log.taken();
        return std::count_if(messages.begin(), messages.end(),
                             [&](const test::LoggedMessage& m) { return m.text.find(text) != std::string::npos; });
    };
    EXPECT_EQ(saying("Sound output lost"), 1);
    EXPECT_EQ(saying("Sound output is back"), 1);
}

// A preview started before any sound server runs plays silently, and gains its sound when a
// server starts.
TEST_F(SoundServerTest, AStartWithoutAServerGainsSoundWhenOneAppears)
{
    startPreview();
    ASSERT_TRUE(waitForFlashes(2)) << "the pictures did not play without a sound server";
    startServer();
    const double started = test::steadySeconds();
    ASSERT_TRUE(eventually([&] { return test::firstSoundAfter(recording_->take(), started).has_value(); }))
        << "the sound never came";
    const size_t afterSound = flashCount();
    ASSERT_TRUE(waitForFlashes(afterSound + 3));
    expectInStep(afterSound + 1, 2, InStep, "once the server came");
}

// The lines of the text that begin with `part`.
size_t linesOf(const std::string& text, std::string_view part = "")
{
    size_t count = 0;
    for (size_t begin = 0; begin < text.size();) {
        const size_t end = std::min(text.find('\n', begin), text.size());
        const std::string_view line(text.data() + begin, end - begin);
        if (!line.empty() && line.starts_with(part))
            ++count;
        begin = end + 1;
    }
    return count;
}

// Without a sound server the device is tried again every second, and at once after a seek; the
// terminal, which shows FFmpeg's log at error level as the player sets it up, and whatever SDL or
// the sound server's library print themselves, hears once that the sound is gone and once that it
// is back when a server comes.
TEST_F(SoundServerTest, TheTerminalHearsOnceThatTheSoundWentAndOnceThatItCameBack)
{
    setMediaLogDetail(MediaLogDetail::Errors);
    test::StandardErrorCapture capture;
    startPreview();
    // Three flashes: at least two tries on the second.
    ASSERT_TRUE(waitForFlashes(3)) << "the pictures did not play without a sound server";
    player_.seekTo(1, 0);
    ASSERT_TRUE(waitForFlashes(flashCount() + 2));
    startServer();
    const double started = test::steadySeconds();
    ASSERT_TRUE(eventually([&] { return test::firstSoundAfter(recording_->take(), started).has_value(); }))
        << "the sound never came";
    EXPECT_TRUE(eventually([&] { return linesOf(capture.text(), "Sound output is back") > 0; }))
        << "the terminal never heard that the sound is back";
    // Time for a further line to come if one would.
    ASSERT_TRUE(waitForFlashes(flashCount() + 1));
    const std::string text = capture.taken();
    EXPECT_EQ(linesOf(text), 2u) << text;
    EXPECT_EQ(linesOf(text, "No more channel combinations to try, audio open failed"), 1u) << text;
    EXPECT_EQ(linesOf(text, "Sound output is back"), 1u) << text;
}

}  // namespace
}  // namespace movira::testing
