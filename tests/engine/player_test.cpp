#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_output.h"
#include "tests/engine/player_harness.h"
#include "tests/engine/waiting.h"

namespace movira::testing {
namespace {

constexpr auto PlayTimeout = 30s;
constexpr double HalfScale = 16384.0;  // the generated tones' amplitude
constexpr size_t StereoSamplesPerSecond = 2 * 48000;
constexpr double LastMoment = 0.1;  // seconds

struct Medium {
    const char* name;
    bool complete;  // all of its duration can be played
    bool pictures;  // it has pictures to show (moving or a cover)
};

// Every generated file that opens plays to its end: after (0, duration) at the opening, each
// whole second from the file's own start is reported once, none past the duration, and the end
// report comes at the duration. A file that holds less than its duration (truncated, a container
// that claims more than its streams, subtitles after the last picture) reports a rising subset
// and ends all the same. A file with pictures reports its first picture on screen once.
class PlaysToItsEnd : public PlayerTest, public ::testing::WithParamInterface<Medium> {};

TEST_P(PlaysToItsEnd, ReportingEachSecondOnce)
{
    // The reports are judged, not their pace: the sound may play ahead of real time.
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    const double duration = start(GetParam().name);
    ASSERT_GT(duration, 0.0);
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout)) << "no end reported";
    player_.stop();
    const std::vector<Report> reports = log_.reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().kind, PlayerReport::Opened);
    EXPECT_EQ(reports.front().position, 0.0);
    EXPECT_EQ(reports.front().duration, duration);
    std::vector<double> seconds;
    int firstPictureReports = 0;
    for (size_t i = 1; i + 1 < reports.size(); ++i) {
        if (reports[i].kind == PlayerReport::FirstPicture) {
            ++firstPictureReports;
            continue;
        }
        EXPECT_EQ(reports[i].kind, PlayerReport::Position);
        EXPECT_EQ(reports[i].duration, 0.0);
        seconds.push_back(reports[i].position);
    }
    EXPECT_EQ(reports.back().kind, PlayerReport::Ended);
    EXPECT_EQ(reports.back().position, duration);
    EXPECT_EQ(firstPictureReports, GetParam().pictures ? 1 : 0);
    ASSERT_FALSE(seconds.empty());
    EXPECT_EQ(seconds.front(), 0.0);
    EXPECT_LE(seconds.back(), duration);
    if (!GetParam().complete) {
        EXPECT_TRUE(std::is_sorted(seconds.begin(), seconds.end()));
        return;
    }
    // A duration a few hundredths past a whole second (encoder priming) may end before that second.
    std::vector<double> expected;
    for (double s = 0; s < duration - LastMoment; ++s)
        expected.push_back(s);
    EXPECT_EQ(seconds, expected);
}

INSTANTIATE_TEST_SUITE_P(GeneratedMedia, PlaysToItsEnd,
                         ::testing::Values(Medium{"h264_aac.mp4", true, true},
                                           Medium{"video_audio_subs.mkv", true, true},
                                           Medium{"audio_subs.mkv", true, false}, Medium{"audio_only.mp3", true, false},
                                           Medium{"audio_only.wav", true, false}, Medium{"audio_cover.mp3", true, true},
                                           Medium{"video_only.mp4", true, true}, Medium{"size_change.ts", true, true},
                                           Medium{"truncated.mp4", false, true},
                                           // Captures whose timestamps start 10 s, 0.5 s and over an
                                           // hour after zero count from their own start.
                                           Medium{"late_start.ts", true, true}, Medium{"late_start.mpg", true, true},
                                           Medium{"hour_in.ts", true, true}, Medium{"half_second.mpg", true, true},
                                           Medium{"short_sound.wav", true, false}, Medium{"one_fps.mp4", true, true},
                                           // Its last subtitles go with no picture to show them on.
                                           Medium{"subs_after_pictures.mkv", false, true},
                                           Medium{"long_duration.mkv", false, true}),
                         [](const ::testing::TestParamInfo<Medium>& medium) {
                             std::string name = medium.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

struct VolumeCase {
    int volume;
    double expectedPeak;
};

class VolumeScalesTheTone : public PlayerTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeScalesTheTone, OnTheDevice)
{
    // The samples are judged, not their pace.
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    const double duration = start("audio_only.wav");
    player_.setVolume(GetParam().volume);
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout));
    player_.stop();
    const std::vector<int16_t> samples = playedSamples();
    ASSERT_GE(samples.size(), 2 * StereoSamplesPerSecond);
    // Past the first half second the volume set after starting surely applies.
    const int peak = peakOf(samples, StereoSamplesPerSecond / 2, 2 * StereoSamplesPerSecond);
    EXPECT_NEAR(peak, GetParam().expectedPeak, HalfScale * 0.03);
}

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeScalesTheTone,
                         ::testing::Values(VolumeCase{128, HalfScale}, VolumeCase{64, HalfScale / 2},
                                           VolumeCase{0, 0.0}, VolumeCase{500, HalfScale}));

// Waits until the device has played `count` samples in all; false after a generous deadline.
bool waitForPlayedSamples(const PlayerTest& test, size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (test.playedSampleCount() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST_F(PlayerTest, PausedOutputIsSilentAndTheAudioClockStands)
{
    // The samples are judged, not their pace.
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    const double duration = start("audio_only.wav");
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 1.0; }, PlayTimeout));
    player_.setPaused(Paused::Yes);
    EXPECT_TRUE(player_.isPaused());
    // The buffer being filled as the pause came may still hold sound; the device's buffers after
    // it must be silent.
    const size_t pausedFrom = playedSampleCount() + 2 * AudioOutput::DeviceBufferSamples * 2;
    ASSERT_TRUE(waitForPlayedSamples(*this, pausedFrom)) << "the device stopped";
    const double clockAtPause = player_.readings().audioClockPts;
    ASSERT_TRUE(waitForPlayedSamples(*this, pausedFrom + StereoSamplesPerSecond / 4)) << "the device stopped";
    const std::vector<int16_t> samples = playedSamples();
    EXPECT_EQ(peakOf(samples, pausedFrom, samples.size()), 0);
    EXPECT_EQ(player_.readings().audioClockPts, clockAtPause);

    player_.setPaused(Paused::No);
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout));
    EXPECT_NEAR(peakOf(playedSamples(), samples.size(), SIZE_MAX), HalfScale, HalfScale * 0.03);
}

// The audio output links its averager to the clocks it opened the device for, so that the audio
// follows the pictures.
TEST_F(PlayerTest, AudioCorrectionIsLinkedToThePlaybackClocks)
{
    start("h264_aac.mp4");
    const PlaybackReadings readings = player_.readings();
    ASSERT_TRUE(readings.audioCorrected) << "nothing corrects the audio";
    EXPECT_TRUE(readings.audioCorrectedAgainstTheseClocks);
}

// A request made while another is pending is dropped: wait until the reader took the last one.
void waitUntilSeekDone(PlayerController& player)
{
    while (player.isSeekPending())
        std::this_thread::sleep_for(5ms);
}

TEST_F(PlayerTest, SeeksAbsoluteAndRelativeClampedToTheStart)
{
    const double duration = start("h264_aac.mp4");
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 1.0; }, PlayTimeout));
    player_.seekTo(3, static_cast<int>(duration));
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 3.0; }, 5s));
    waitUntilSeekDone(player_);

    log_.clear();
    player_.seekBy(-10.0);
    EXPECT_TRUE(log_.waitFor([](const Report& r) { return r.position == 0.0; }, 5s))
        << "a target before the start goes to the start";
    waitUntilSeekDone(player_);

    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 1.0; }, 5s));
    log_.clear();
    player_.seekBy(2.0);
    EXPECT_TRUE(log_.waitFor([](const Report& r) { return r.position == 3.0; }, 5s));
    EXPECT_TRUE(log_.waitForEnd(duration, PlayTimeout));
}

// A capture whose timestamps start 10 s after zero: a skip back past its start plays on from its
// start, one past its end ends it there; no position outside the file is reported on the way.
TEST_F(PlayerTest, SkipsPastEitherEndOfALateCaptureStayInsideIt)
{
    const double duration = start("late_start.ts");
    ASSERT_GT(duration, 2.0);
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 1.0; }, PlayTimeout));
    log_.clear();
    player_.seekBy(-30.0);
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 1.0; }, PlayTimeout))
        << "no playback on from the start";
    waitUntilSeekDone(player_);
    const std::vector<Report> back = log_.reports();
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.front().position, 0.0) << "the skip back did not land on the start";
    log_.clear();
    player_.seekBy(30.0);
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout)) << "the skip past the end did not end the file";
    std::vector<Report> reports = log_.reports();
    reports.insert(reports.begin(), back.begin(), back.end());
    for (const Report& r : reports) {
        EXPECT_GE(r.position, 0.0) << "a position before the file's start";
        EXPECT_LE(r.position, duration) << "a position past the file's end";
    }
}

TEST_F(PlayerTest, SeekWhilePausedShowsOnePictureAndStaysPaused)
{
    const double duration = start("h264_aac.mp4");
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 1.0; }, PlayTimeout));
    player_.setPaused(Paused::Yes);
    ASSERT_TRUE(test::otherThreadsAllAsleep()) << "playback did not come to rest after the pause";
    const int serialBefore = player_.readings().videoClockSerial;
    player_.seekTo(3, static_cast<int>(duration));
    // The step shows the first picture of the new position and pauses the clocks again.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (player_.readings().videoClockSerial == serialBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_NE(player_.readings().videoClockSerial, serialBefore) << "no picture of the new position was shown";
    const double stepped = player_.readings().videoClockPts;
    EXPECT_GE(stepped, 2.0);
    EXPECT_LE(stepped, 3.0);
    // At rest, the decoder has filled the picture ring: a refresh that went on after the step
    // would show the next picture within two picture durations (h264_aac.mp4 has 25 a second).
    ASSERT_TRUE(test::otherThreadsAllAsleep()) << "playback did not come to rest after the step";
    const double wouldBeShown = secondsNow() + 2.0 / 25;
    while (secondsNow() < wouldBeShown)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(player_.readings().videoClockPts, stepped) << "more than one picture was shown";
    EXPECT_TRUE(player_.readings().inputPaused) << "the reader let the input go on";
    EXPECT_TRUE(player_.isPaused());
}

// Plays the last second of the file to its end: what follows the end is judged, not the file.
bool playTheLastSecond(PlayerController& player, ReportLog& log, double duration)
{
    player.seekTo(static_cast<int>(duration) - 1, static_cast<int>(duration));
    return log.waitForEnd(duration, PlayTimeout);
}

// The decoders drained at the end; the replay must get them going again.
class PlayAfterTheEnd : public PlayerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayAfterTheEnd, StartsFromTheBeginning)
{
    const double duration = start(GetParam());
    ASSERT_TRUE(playTheLastSecond(player_, log_, duration));
    ASSERT_TRUE(player_.hasEnded());
    log_.clear();
    player_.play();
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 1.0; }, PlayTimeout))
        << "the replay did not play on";
    player_.stop();
    const std::vector<Report> reports = log_.reports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().position, 0.0);
    EXPECT_EQ(reports[1].position, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Media, PlayAfterTheEnd, ::testing::Values("audio_only.wav", "h264_aac.mp4"),
                         [](const ::testing::TestParamInfo<const char*>& file) {
                             const std::string name = file.param;
                             return name.substr(0, name.find('.'));
                         });

// The seek starts the reader again by itself.
TEST_F(PlayerTest, SeekAfterTheEndPlaysFromTheTarget)
{
    const double duration = start("h264_aac.mp4");
    ASSERT_TRUE(playTheLastSecond(player_, log_, duration));
    log_.clear();
    player_.seekTo(3, static_cast<int>(duration));
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout));
    const std::vector<Report> reports = log_.reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().position, 3.0);
    // The reader lands on the key frame before the target, never back at the start.
    for (const Report& r : reports)
        EXPECT_GE(r.position, 2.0) << "played from the start instead of the target";
}

// Play or resume pressed at once after a seek made after the end: the seek has started a new
// reader, which the call must leave running. Joined instead, it would hold the window thread until
// the file ended again, and the file would then play over from its start.
enum class GoOn { Play, Resume };

class GoOnRightAfterASeekAfterTheEnd : public PlayerTest, public ::testing::WithParamInterface<GoOn> {};

TEST_P(GoOnRightAfterASeekAfterTheEnd, PlaysOnFromTheTarget)
{
    const double duration = start("h264_aac.mp4");
    ASSERT_TRUE(playTheLastSecond(player_, log_, duration));
    log_.clear();
    player_.seekTo(3, static_cast<int>(duration));
    EXPECT_FALSE(player_.hasEnded()) << "the playback still counts as ended while its new reader runs";
    if (GetParam() == GoOn::Play)
        player_.play();
    else
        player_.setPaused(Paused::No);
    auto ends = [](const std::vector<Report>& reports) {
        return std::count_if(reports.begin(), reports.end(),
                             [](const Report& r) { return r.kind == PlayerReport::Ended; });
    };
    EXPECT_EQ(ends(log_.reports()), 0) << "the call waited for the file to end again";
    ASSERT_TRUE(log_.waitForEnd(duration, PlayTimeout));
    player_.stop();
    const std::vector<Report> reports = log_.reports();
    EXPECT_EQ(ends(reports), 1);
    for (const Report& r : reports)
        EXPECT_GE(r.position, 2.0) << "played from the start instead of the target";
}

INSTANTIATE_TEST_SUITE_P(Calls, GoOnRightAfterASeekAfterTheEnd, ::testing::Values(GoOn::Play, GoOn::Resume),
                         [](const ::testing::TestParamInfo<GoOn>& call) {
                             return call.param == GoOn::Play ? "Play" : "Resume";
                         });

TEST_F(PlayerTest, OpeningASecondPathStopsTheFirst)
{
    start("h264_aac.mp4");
    ASSERT_TRUE(log_.waitFor([](const Report& r) { return r.position == 1.0; }, PlayTimeout));
    log_.clear();
    EXPECT_EQ(player_.open(mediaPath("audio_only.wav"), DisplayMode::Automatic), 1);
    EXPECT_FALSE(player_.isRunning());
    const std::vector<Report> opened = log_.reports();
    ASSERT_EQ(opened.size(), 1u) << "the first playback reported after it was stopped";
    EXPECT_EQ(opened.front().position, 0.0);
    player_.setPaused(Paused::No);
    EXPECT_TRUE(log_.waitForEnd(opened.front().duration, PlayTimeout));
}

TEST_F(PlayerTest, OpeningTheOpenPathAgainChangesNothing)
{
    start("audio_only.wav");
    log_.clear();
    EXPECT_EQ(player_.open(mediaPath("audio_only.wav"), DisplayMode::Automatic), 1);
    EXPECT_TRUE(log_.reports().empty());
}

class FailedOpen : public PlayerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FailedOpen, ReportsZeroAndStaysFailed)
{
    const std::string path = mediaPath(GetParam());
    EXPECT_EQ(player_.open(path, DisplayMode::Automatic), -1);
    const std::vector<Report> reports = log_.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().position, 0.0);
    EXPECT_EQ(reports.front().duration, 0.0);
    EXPECT_FALSE(player_.hasFile());
    // Opening the same path again is no success either.
    EXPECT_EQ(player_.open(path, DisplayMode::Automatic), -1);
    player_.setPaused(Paused::No);
    player_.play();
    EXPECT_FALSE(player_.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Unplayable, FailedOpen, ::testing::Values("random.bin", "empty.mp4", "missing.mp4"),
                         [](const ::testing::TestParamInfo<const char*>& file) {
                             const std::string name = file.param;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(PlayerTest, StopTwiceAndStopWithNothingOpenAreHarmless)
{
    player_.stop();
    start("audio_only.wav");
    player_.stop();
    player_.stop();
    EXPECT_FALSE(player_.hasFile());
    EXPECT_FALSE(player_.isRunning());
}

class StopAtAnyMoment : public PlayerTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopAtAnyMoment, JoinsEveryThread)
{
    // Stopping also ends SDL, and with it SDL's own threads.
    const int threadsBefore = test::settledThreadCount();
    ASSERT_GT(threadsBefore, 0) << "the threads before playing did not come to rest";
    start("video_audio_subs.mkv");
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    player_.setPaused(Paused::Yes);
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam() / 2));
    player_.stop();
    EXPECT_FALSE(player_.isRunning());
    EXPECT_FALSE(player_.hasFile());
    EXPECT_TRUE(test::threadCountFallsTo(threadsBefore))
        << census::threadCount() << " threads, " << threadsBefore << " before playing";
}

INSTANTIATE_TEST_SUITE_P(Delays, StopAtAnyMoment, ::testing::Values(0, 5, 60, 400, 1500));

// Without an audio device nothing takes the audio packets; the video still plays to its end.
TEST_F(PlayerTest, VideoPlaysSilentlyToItsEndWithoutAnAudioDevice)
{
    setenv("SDL_AUDIO_CHANNELS", "0", 1);  // no device can be opened for no channels
    const double duration = start("h264_aac.mp4");
    EXPECT_TRUE(log_.waitForEnd(duration, PlayTimeout));
    EXPECT_EQ(peakOf(playedSamples(), 0, SIZE_MAX), 0);
}

// The disk driver writes into a pipe that nobody reads: once the pipe is full the device's thread
// blocks in its write and the callback stops running, with audio packets still queued.
TEST_F(PlayerTest, VideoPlaysToItsEndWhenTheAudioCallbackStops)
{
    const std::string pipe = diskAudioFile_ + ".fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    setenv("SDL_DISKAUDIOFILE", pipe.c_str(), 1);
    const double duration = start("h264_aac.mp4");
    EXPECT_TRUE(log_.waitForEnd(duration, PlayTimeout));

    // Reading the pipe again lets the device's thread go, so that the device can be closed.
    std::atomic<bool> stopped{false};
    std::thread drain([&] {
        char bytes[65536];
        while (!stopped) {
            if (::read(reader, bytes, sizeof bytes) <= 0)
                std::this_thread::sleep_for(1ms);
        }
    });
    player_.stop();
    stopped = true;
    drain.join();
    ::close(reader);
    ::unlink(pipe.c_str());
}

}  // namespace
}  // namespace movira::testing
