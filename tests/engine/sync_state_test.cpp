#include "engine/playback_state.h"
#include "engine/sync_state.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <ostream>
#include <vector>

namespace movira {
namespace {

struct Reports {
    std::vector<double> positions;

    static void record(void* userData, double position, double duration)
    {
        auto* reports = static_cast<Reports*>(userData);
        reports->positions.push_back(position);
        EXPECT_EQ(duration, 0.0);
    }
};

// A record as openInput leaves it, for a file with the given streams.
std::unique_ptr<PlaybackState> openedState(int videoIndex, int audioIndex, DisplayMode mode)
{
    auto state = PlaybackState::create();
    state->videoStreamIndex = videoIndex;
    state->audioStreamIndex = audioIndex;
    state->displayMode = mode;
    if (videoIndex >= 0)
        state->videoQueue.start();
    if (audioIndex >= 0)
        state->audioQueue.start();
    return state;
}

class SyncStateTest : public testing::Test {
protected:
    void open(int videoIndex, int audioIndex, DisplayMode mode = DisplayMode::Pictures)
    {
        state = openedState(videoIndex, audioIndex, mode);
        sync = SyncState::create(*state, &Reports::record, &reports);
    }
    // A clock that reads exactly `pts` with its queue's current serial.
    void hold(MediaClock& clock, double pts, const PacketFifo& queue)
    {
        clock.set(pts, queue.serial());
        clock.setPaused(true);
    }

    std::unique_ptr<PlaybackState> state;
    Reports reports;
    std::unique_ptr<SyncState> sync;
};

TEST_F(SyncStateTest, NewStateHasUnknownClocksAndCopiesTheRecord)
{
    open(0, 1, DisplayMode::Waveform);

    EXPECT_TRUE(std::isnan(sync->audioClock.read()));
    EXPECT_TRUE(std::isnan(sync->videoClock.read()));
    EXPECT_TRUE(std::isnan(sync->externalClock.read()));
    EXPECT_TRUE(std::isnan(sync->masterClock()));
    EXPECT_EQ(sync->syncType, SyncMaster::Video);
    EXPECT_EQ(sync->reportPreference, DisplayMode::Waveform);
    EXPECT_EQ(sync->videoStreamIndex, 0);
    EXPECT_EQ(sync->audioStreamIndex, 1);
    EXPECT_EQ(sync->subtitleStreamIndex, -1);
    EXPECT_EQ(sync->audioTimeSerial, -1);
    EXPECT_TRUE(reports.positions.empty());
}

TEST_F(SyncStateTest, ClocksGoStaleWhenTheirQueueIsFlushed)
{
    open(0, 1);
    sync->videoClock.set(2.0, state->videoQueue.serial());
    sync->audioClock.set(2.0, state->audioQueue.serial());

    state->videoQueue.flush();
    state->videoQueue.putFlushMarker();

    EXPECT_TRUE(std::isnan(sync->videoClock.read()));
    EXPECT_FALSE(std::isnan(sync->audioClock.read()));
}

struct MasterCase {
    const char* name;
    int videoIndex;
    int audioIndex;
    SyncMaster master;
};

void PrintTo(const MasterCase& tested, std::ostream* out)
{
    *out << tested.name;
}


class MasterChoice : public SyncStateTest, public testing::WithParamInterface<MasterCase> {};

TEST_P(MasterChoice, VideoLeadsWhenThereIsVideo)
{
    const MasterCase& c = GetParam();
    open(c.videoIndex, c.audioIndex);
    hold(sync->videoClock, 1.0, state->videoQueue);
    hold(sync->audioClock, 2.0, state->audioQueue);
    sync->externalClock.set(3.0, 0);
    sync->externalClock.setPaused(true);

    EXPECT_EQ(sync->masterType(), c.master);
    const double expected[] = {2.0, 1.0, 3.0};
    EXPECT_EQ(sync->masterClock(), expected[static_cast<int>(c.master)]);
}

INSTANTIATE_TEST_SUITE_P(SyncState, MasterChoice,
                         testing::Values(MasterCase{"VideoAndAudio", 0, 1, SyncMaster::Video},
                                         MasterCase{"VideoOnly", 0, -1, SyncMaster::Video},
                                         MasterCase{"AudioOnly", -1, 0, SyncMaster::Audio},
                                         MasterCase{"Neither", -1, -1, SyncMaster::External}),
                         [](const testing::TestParamInfo<MasterCase>& tested) { return tested.param.name; });

TEST_F(SyncStateTest, AudioMinusMasterIsZeroWhenAudioLeads)
{
    open(-1, 0);
    EXPECT_TRUE(std::isnan(sync->audioMinusMaster()));

    hold(sync->audioClock, 8.5, state->audioQueue);

    EXPECT_EQ(sync->audioMinusMaster(), 0.0);
}

TEST_F(SyncStateTest, AudioMinusMasterFollowsTheVideoClock)
{
    open(0, 1);
    hold(sync->audioClock, 8.5, state->audioQueue);
    EXPECT_TRUE(std::isnan(sync->audioMinusMaster())) << "no picture shown yet";

    hold(sync->videoClock, 8.0, state->videoQueue);

    EXPECT_EQ(sync->audioMinusMaster(), 0.5);
}

struct ReportCase {
    const char* name;
    DisplayMode preference;
    int videoIndex;
    double video;  // NaN: not set
    double audio;
    double reported;
    bool videoStale = false;  // the video clock belongs to the serial before the last flush
};

void PrintTo(const ReportCase& tested, std::ostream* out)
{
    *out << tested.name;
}


class ReportPreference : public SyncStateTest, public testing::WithParamInterface<ReportCase> {};

TEST_P(ReportPreference, ReportsTheStoredValueOfThePreferredKnownClock)
{
    const ReportCase& c = GetParam();
    open(c.videoIndex, 1, c.preference);
    sync->videoClock.set(c.video, state->videoQueue.serial());
    sync->audioClock.set(c.audio, state->audioQueue.serial());
    sync->externalClock.set(30.0, 0);
    if (c.videoStale)
        state->videoQueue.putFlushMarker();

    sync->reportPosition();

    ASSERT_EQ(reports.positions.size(), 1u);
    EXPECT_EQ(reports.positions[0], c.reported);
}

INSTANTIATE_TEST_SUITE_P(
    SyncState, ReportPreference,
    testing::Values(ReportCase{"PicturesPreferVideo", DisplayMode::Pictures, 0, 10.0, 20.0, 10.0},
                    ReportCase{"PicturesFallBackToAudio", DisplayMode::Pictures, 0, NAN, 20.0, 20.0},
                    ReportCase{"PicturesFallBackToExternal", DisplayMode::Pictures, 0, NAN, NAN, 30.0},
                    ReportCase{"WaveformPrefersAudio", DisplayMode::Waveform, 0, 10.0, 20.0, 20.0},
                    ReportCase{"WaveformFallsBackToVideo", DisplayMode::Waveform, 0, 10.0, NAN, 10.0},
                    ReportCase{"NoVideoStreamIgnoresItsClock", DisplayMode::Pictures, -1, 10.0, NAN, 30.0},
                    // After a seek or a replay the old position is not reported again.
                    ReportCase{"StaleVideoFallsBackToAudio", DisplayMode::Pictures, 0, 10.0, 20.0, 20.0, true}),
    [](const testing::TestParamInfo<ReportCase>& tested) { return tested.param.name; });

TEST_F(SyncStateTest, NoCallbackNoReport)
{
    state = openedState(0, 1, DisplayMode::Pictures);
    sync = SyncState::create(*state, nullptr, nullptr);

    sync->updateVideoClock(1.0, state->videoQueue.serial());
    sync->resetExternalAfterSeek(0, 5000000);

    EXPECT_EQ(sync->externalClock.pts(), 5.0);
}

TEST_F(SyncStateTest, ByteSeekReportsZeroAndLeavesTheExternalClockUnknown)
{
    open(0, 1);
    sync->externalClock.set(12.0, 0);

    sync->resetExternalAfterSeek(AVSEEK_FLAG_BYTE, 123456);

    EXPECT_EQ(reports.positions, std::vector<double>{0.0});
    EXPECT_TRUE(std::isnan(sync->externalClock.read()));
    EXPECT_EQ(sync->externalClock.serial(), 0);
}

TEST_F(SyncStateTest, TimeSeekSetsTheExternalClockToTheTarget)
{
    open(0, 1);

    sync->resetExternalAfterSeek(0, 42500000);

    EXPECT_EQ(reports.positions, std::vector<double>{42.5});
    EXPECT_EQ(sync->externalClock.pts(), 42.5);
    EXPECT_GE(sync->externalClock.read(), 42.5) << "serial 0 is the external clock's own";
    EXPECT_EQ(sync->externalClock.serial(), 0);
}

TEST_F(SyncStateTest, PictureUpdatePullsTheExternalClockAndReports)
{
    open(0, 1);
    sync->externalClock.setPaused(true);

    sync->updateVideoClock(3.0, state->videoQueue.serial());
    EXPECT_GE(sync->externalClock.pts(), 3.0) << "unknown: takes the video clock's reading";
    sync->externalClock.set(3.5, 0);  // close enough: left alone
    sync->updateVideoClock(3.04, state->videoQueue.serial());

    EXPECT_EQ(sync->videoClock.pts(), 3.04);
    EXPECT_EQ(sync->externalClock.pts(), 3.5);
    EXPECT_EQ(reports.positions, (std::vector<double>{3.0, 3.04}));
}

TEST_F(SyncStateTest, AudioUpdatePullsTheExternalClockAndReports)
{
    open(-1, 0, DisplayMode::Waveform);
    sync->externalClock.set(60.0, 0);
    sync->externalClock.setPaused(true);
    const double time = secondsNow();

    sync->updateAudioClock(7.0, state->audioQueue.serial(), time);

    EXPECT_EQ(sync->audioClock.pts(), 7.0);
    EXPECT_EQ(sync->audioClock.drift(), 7.0 - time);
    EXPECT_GE(sync->externalClock.pts(), 7.0) << "53 s apart: the external clock follows";
    EXPECT_LT(sync->externalClock.pts(), 8.0);
    EXPECT_EQ(sync->externalClock.serial(), state->audioQueue.serial());
    EXPECT_EQ(reports.positions, std::vector<double>{7.0});
}

TEST_F(SyncStateTest, TogglePauseFreezesAllClocks)
{
    open(0, 1);
    sync->externalClock.set(5.0, 0);

    EXPECT_TRUE(sync->togglePause(false, 0));

    EXPECT_TRUE(sync->audioClock.isPaused());
    EXPECT_TRUE(sync->videoClock.isPaused());
    EXPECT_TRUE(sync->externalClock.isPaused());
    const double frozen = sync->externalClock.read();
    EXPECT_GE(frozen, 5.0);
    EXPECT_EQ(sync->externalClock.pts(), frozen);
}

TEST_F(SyncStateTest, ResumeWhenTheInputCouldNotPauseKeepsTheHeldPicture)
{
    open(0, 1);
    // Paused two seconds after showing a picture at 7.0.
    sync->videoClock.setAt(7.0, state->videoQueue.serial(), secondsNow() - 2.0);
    sync->videoClock.setPaused(true);

    EXPECT_FALSE(sync->togglePause(true, AVERROR(ENOSYS)));

    EXPECT_EQ(sync->videoClock.pts(), 7.0);
    EXPECT_FALSE(sync->videoClock.isPaused());
    EXPECT_FALSE(sync->audioClock.isPaused());
    EXPECT_FALSE(sync->externalClock.isPaused());
}

TEST_F(SyncStateTest, ResumeAfterAPausedInputTakesTheRunningReading)
{
    open(0, 1);
    sync->videoClock.setAt(7.0, state->videoQueue.serial(), secondsNow() - 2.0);
    sync->videoClock.setPaused(true);

    EXPECT_FALSE(sync->togglePause(true, 0));

    EXPECT_GE(sync->videoClock.pts(), 9.0);
    EXPECT_FALSE(sync->videoClock.isPaused());
}

}  // namespace
}  // namespace movira
