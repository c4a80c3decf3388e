#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "engine/video/display_rect.h"
#include "tests/engine/video_playback.h"
#include "tests/engine/waiting.h"
#include "tools/test_media/test_picture.h"

namespace movira::test {
namespace {

using namespace std::chrono_literals;

struct PlayCase {
    const char* file;
    int pictures;  // 0: as many as can be decoded, at least one
};

void PrintTo(const PlayCase& c, std::ostream* os)
{
    *os << c.file;
}

class PlaysEveryPicture : public VideoPlayback, public testing::WithParamInterface<PlayCase> {};

TEST_P(PlaysEveryPicture, InOrderWithIncreasingPts)
{
    ASSERT_NO_FATAL_FAILURE(open(GetParam().file, {320, 240}));
    startFeeding();
    playToEnd();

    ASSERT_FALSE(shown_.empty());
    if (GetParam().pictures > 0) {
        EXPECT_EQ(int(shown_.size()), GetParam().pictures);
    }
    for (size_t i = 1; i < shown_.size(); ++i) {
        EXPECT_GT(shown_[i].pts, shown_[i - 1].pts) << "picture " << i;
        EXPECT_EQ(shown_[i].number, shown_[i - 1].number + 1) << "picture " << i;
    }
    EXPECT_EQ(shown_.front().number, 0);
    EXPECT_DOUBLE_EQ(sync_->videoClock.pts(), shown_.back().pts);
    // The bar's colour where the generator drew it and grey beside it: swapped chroma planes or
    // a wrong chroma stride move or change them.
    constexpr int Tolerance = 12;  // of lossy coding
    for (size_t i = 0; i < shown_.size(); ++i) {
        const ShownPicture& p = shown_[i];
        ASSERT_NEAR(p.barBlue, test_media::BarBlue, Tolerance) << "picture " << i;
        ASSERT_NEAR(p.barRed, test_media::BarRed, Tolerance) << "picture " << i;
        ASSERT_NEAR(p.besideBlue, test_media::NeutralChroma, Tolerance) << "picture " << i;
        ASSERT_NEAR(p.besideRed, test_media::NeutralChroma, Tolerance) << "picture " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(GeneratedMedia, PlaysEveryPicture,
                         testing::Values(PlayCase{"h264_aac.mp4", 125}, PlayCase{"video_only.mp4", 75},
                                         PlayCase{"truncated.mp4", 0}));

// Without a window the surface follows the picture size, so the decoder sets a new video mode
// mid-stream while the refresh is drawing.
TEST_F(VideoPlayback, SurvivesAPictureSizeChange)
{
    ASSERT_NO_FATAL_FAILURE(open("size_change.ts", {0, 0}));
    startFeeding();
    playToEnd();

    std::set<std::pair<int, int>> sizes;
    for (size_t i = 0; i < shown_.size(); ++i) {
        sizes.insert({shown_[i].width, shown_[i].height});
        if (i > 0) {
            EXPECT_GT(shown_[i].pts, shown_[i - 1].pts) << "picture " << i;
        }
    }
    EXPECT_EQ(sizes, (std::set<std::pair<int, int>>{{320, 240}, {480, 360}}));
    EXPECT_GE(shown_.size(), 90u);
    EXPECT_EQ(output_->display()->surface.width, 480);
    EXPECT_EQ(output_->display()->surface.height, 360);
}

// In a window of the picture's size, and in a smaller one: there the picture is scaled down and
// each subtitle with it, to the same place in the picture.
class ShowsSubtitles : public VideoPlayback, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(ShowsSubtitles, BetweenTheirStartAndEndAtTheirPlace)
{
    ASSERT_NO_FATAL_FAILURE(open("video_audio_subs.mkv", GetParam()));
    startFeeding();
    playToEnd();

    const std::pair<double, double> cues[] = {{0.5, 1.5}, {2.0, 3.0}, {3.5, 4.5}};
    int checked = 0;
    for (size_t i = 0; i + 1 < shown_.size(); ++i) {
        const double t = shown_[i].pts;
        bool inside = false, nearEdge = false;
        for (auto [start, end] : cues) {
            inside = inside || (t >= start && t <= end);
            nearEdge = nearEdge || std::abs(t - start) < 0.05 || std::abs(t - end) < 0.05;
        }
        if (nearEdge)
            continue;
        EXPECT_EQ(shown_[i].subtitleOnScreen, inside) << "picture at " << t << " s";
        ++checked;
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(output_->subtitles()->count(), 0) << "every subtitle expired by the end";
    EXPECT_EQ(output_->display()->surface.width, GetParam().width);
    EXPECT_EQ(output_->display()->surface.height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Windows, ShowsSubtitles, ::testing::Values(WindowSize{320, 240}, WindowSize{160, 120}),
                         [](const ::testing::TestParamInfo<WindowSize>& window) {
                             return std::to_string(window.param.width) + "x" + std::to_string(window.param.height);
                         });

// Nothing shows or expires the subtitles of a file without pictures; they must not stop the
// subtitle queue from draining, or the end of the file is never reached. Read twice, the file
// offers six subtitles, more than the subtitle ring holds.
TEST_F(VideoPlayback, DrainsTheSubtitlesOfAFileWithoutVideo)
{
    ASSERT_NO_FATAL_FAILURE(open("audio_subs.mkv", {400, 300}));
    EXPECT_EQ(state_->displayMode, DisplayMode::Waveform);
    startFeedingRepeated(2);
    playToEnd();
    EXPECT_EQ(state_->subtitleQueue.byteSize(), 0);
    EXPECT_EQ(output_->subtitles()->count(), 0);
    EXPECT_TRUE(shown_.empty());
}

// A seek: the queues are flushed and restarted with a new serial while pictures of the old
// position are still queued; none of them is shown after the first picture of the new position.
TEST_F(VideoPlayback, AfterAFlushShowsOnlyPicturesOfTheNewPosition)
{
    ASSERT_NO_FATAL_FAILURE(open("video_only.mp4", {320, 240}));
    startFeeding(20);
    playToEnd();

    size_t restart = 0;
    while (restart < shown_.size() && shown_[restart].serial == shown_.front().serial)
        ++restart;
    ASSERT_LT(restart, shown_.size());
    EXPECT_GE(restart, 20u);
    EXPECT_EQ(shown_[restart].number, 0);
    EXPECT_EQ(shown_.size() - restart, 75u);
    for (size_t i = restart + 1; i < shown_.size(); ++i) {
        EXPECT_EQ(shown_[i].serial, shown_[restart].serial);
        EXPECT_EQ(shown_[i].number, shown_[i - 1].number + 1);
    }
}

// An audio file's cover picture reaches the video queue only when the reader re-queues it after a
// seek; it is decoded from its own pixel format and shown at once. It has no timestamp, so it is
// shown without setting the video clock.
TEST_F(VideoPlayback, ShowsACoverPictureQueuedAfterASeek)
{
    ASSERT_NO_FATAL_FAILURE(open("audio_cover.mp3", {320, 240}));
    ASSERT_EQ(state_->displayMode, DisplayMode::Pictures);
    AVPacket* cover = av_packet_alloc();
    ASSERT_EQ(av_packet_ref(cover, &state_->video.stream->attached_pic), 0);
    ASSERT_EQ(state_->videoQueue.put(cover), 0);
    av_packet_free(&cover);
    startFeeding();
    playToEnd();

    // The 64 × 64 cover, square and centred in the 320 × 240 window.
    EXPECT_EQ(output_->display()->surface.lastPictureRect, (DisplayRect{40, 0, 240, 240}));
    EXPECT_EQ(output_->pipeline()->pictures.count(), 0);
    EXPECT_TRUE(std::isnan(sync_->videoClock.pts()));
}

// The area around the picture is black, and whatever covers it between two pictures (the window's
// own background after an expose) is black again once the window asks for the picture again, as it
// does each time it is painted.
TEST_F(VideoPlayback, KeepsTheAreaAroundThePictureBlack)
{
    ASSERT_NO_FATAL_FAILURE(open("video_only.mp4", {400, 240}));
    startFeeding();
    while (shownCount() < 5)
        std::this_thread::sleep_for(5ms);
    DisplayContext& display = *output_->display();
    auto leftBorder = [&] {
        std::lock_guard lock(display.lock);
        SDL_Surface* surface = display.surface.surface;
        Uint32 pixel = 0;
        std::memcpy(&pixel, static_cast<const Uint8*>(surface->pixels) + 120 * surface->pitch + 10 * 4, 4);
        SDL_Color colour{};
        SDL_GetRGB(pixel, surface->format, &colour.r, &colour.g, &colour.b);
        return colour;
    };
    const SDL_Color first = leftBorder();
    EXPECT_EQ(first.r, 0);
    EXPECT_EQ(first.g, 0);
    EXPECT_EQ(first.b, 0);
    {
        std::lock_guard lock(display.lock);
        SDL_Surface* surface = display.surface.surface;
        ASSERT_EQ(surface->format->BytesPerPixel, 4);
        SDL_Rect left{0, 0, 40, 240};
        SDL_FillRect(surface, &left, SDL_MapRGB(surface->format, 255, 0, 0));
    }
    EXPECT_EQ(leftBorder().r, 255);
    output_->redraw();

    const SDL_Color border = leftBorder();
    EXPECT_EQ(border.r, 0);
    EXPECT_EQ(border.g, 0);
    EXPECT_EQ(border.b, 0);
    // Judged: the rest of the file is left unplayed.
    output_->stopThreads();
}

// What the reader does for a seek while paused: the queues get a new serial and the step flag is
// raised. One picture of the new position is shown while playback stays paused.
TEST_F(VideoPlayback, SeekWhilePausedShowsExactlyOnePicture)
{
    ASSERT_NO_FATAL_FAILURE(open("video_only.mp4", {320, 240}));
    startFeeding(WaitForRewindRequest);
    while (shownCount() < 10)
        std::this_thread::sleep_for(5ms);
    state_->paused = true;

    rewindNow();
    while (!rewound())
        std::this_thread::sleep_for(5ms);
    const int newSerial = state_->videoQueue.serial();
    FrameTiming& timing = output_->pipeline()->timing;
    timing.requestStep(newSerial);
    state_->wake.notify();
    while (timing.stepPending())
        std::this_thread::sleep_for(1ms);
    // Once a further picture of the new position is decoded, a refresh that went on after the step
    // would show it within two picture durations.
    PictureRing& pictures = output_->pipeline()->pictures;
    const auto decodedBy = std::chrono::steady_clock::now() + 5s;
    while (pictures.count() < 1 && std::chrono::steady_clock::now() < decodedBy)
        std::this_thread::sleep_for(1ms);
    const double wouldBeShown = secondsNow() + 2.0 / 25;  // video_only.mp4 has 25 pictures a second
    while (secondsNow() < wouldBeShown)
        std::this_thread::sleep_for(1ms);

    EXPECT_TRUE(state_->paused);
    output_->stopThreads();
    std::vector<ShownPicture> ofNewPosition;
    std::copy_if(shown_.begin(), shown_.end(), std::back_inserter(ofNewPosition),
                 [newSerial](const ShownPicture& p) { return p.serial == newSerial; });
    ASSERT_EQ(ofNewPosition.size(), 1u);
    EXPECT_EQ(ofNewPosition.front().number, 0);
    EXPECT_EQ(shown_.back().serial, newSerial);
}

enum class StopMoment { NothingQueued, Playing, PausedWithPicturesWaiting, AtTheEnd };

void PrintTo(StopMoment moment, std::ostream* os)
{
    const char* names[] = {"nothing queued", "playing", "paused with pictures waiting", "at the end"};
    *os << names[int(moment)];
}

class StopsEveryThread : public VideoPlayback, public testing::WithParamInterface<StopMoment> {};

TEST_P(StopsEveryThread, WhateverTheyWaitFor)
{
    ASSERT_NO_FATAL_FAILURE(open("video_audio_subs.mkv", {320, 240}));
    switch (GetParam()) {
    case StopMoment::NothingQueued:
        ASSERT_TRUE(otherThreadsAllAsleep()) << "the video threads never waited for packets";
        break;
    case StopMoment::Playing:
        startFeeding();
        while (shownCount() < 10)
            std::this_thread::sleep_for(5ms);
        break;
    case StopMoment::PausedWithPicturesWaiting:
        startFeeding();
        while (shownCount() < 5)
            std::this_thread::sleep_for(5ms);
        state_->paused = true;
        // The decoder waits with the ring full, or resting at its refill mark.
        ASSERT_TRUE(otherThreadsAllAsleep()) << "the video threads never came to rest";
        ASSERT_GT(output_->pipeline()->pictures.count(), 0);
        break;
    case StopMoment::AtTheEnd:
        startFeeding();
        while (!fed_)
            std::this_thread::sleep_for(5ms);
        break;
    }
    auto stopping = std::async(std::launch::async, [this] {
        output_->stopThreads();
        output_->destroy();
    });
    ASSERT_EQ(stopping.wait_for(10s), std::future_status::ready) << "a video thread did not end";
    EXPECT_FALSE(output_->picturesPending());
    EXPECT_FALSE(output_->hasPipeline());
}

INSTANTIATE_TEST_SUITE_P(Moments, StopsEveryThread,
                         testing::Values(StopMoment::NothingQueued, StopMoment::Playing,
                                         StopMoment::PausedWithPicturesWaiting, StopMoment::AtTheEnd));

}  // namespace
}  // namespace movira::test
