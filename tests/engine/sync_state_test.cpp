/*
 * Checks how the playback clocks are set, chosen as master, reported, paused and resumed, without
 * opening media. The fixture's open() builds a playback record, then a SyncState over it whose
 * callback writes into `reports`; it has to run before a test touches `state` or `sync`. Tests set
 * clocks with the serial of their packet queue, make the call under test, then look at the clocks
 * and the reported positions. A clock whose serial no longer matches its queue reads NaN, so the
 * serial matters as much as the value. Clocks run on real time, so readings of running ones are
 * checked against bounds taken with secondsNow() around the call.
 */
#include "engine/sync/sync_state.h"
#include "engine/core/playback_state.h"
#include "engine/sync/media_clock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <ostream>
#include <vector>

namespace movira {
namespace {

// Keeps the positions in the order they were reported, so a test can check both their number and
// their values.
struct Reports {
    std::vector<double> positions;

    // Static, so that it fits a plain callback pointer; the Reports object comes back through
    // `userData`, the address handed over at creation.
    static void record(void* userData, double position)
    {
        auto* reports = static_cast<Reports*>(userData);
        reports->positions.push_back(position);
    }
};

// A record as openInput leaves it, for a file with the given streams.
std::unique_ptr<PlaybackState> openedState(int videoIndex, int audioIndex, DisplayMode mode)
{
    // An index of -1 stands for a missing stream, and the queue of such a stream is left
    // unstarted.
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
        // The record has to exist first, because the SyncState is created from it and its clocks
        // follow its queues' serials.
        state = openedState(videoIndex, audioIndex, mode);
        sync = SyncState::create(*state, &Reports::record, &reports);
    }
    // A clock that reads exactly `pts` with its queue's current serial.
    void hold(MediaClock& clock, double pts, const PacketFifo& queue)
    {
        // Setting comes before pausing: from then on the clock reads the value it was last set to,
        // so tests can compare with EXPECT_EQ. A serial other than the queue's current one would
        // make it read NaN instead.
        clock.set(pts, queue.serial());
        clock.setPaused(true);
    }

    std::unique_ptr<PlaybackState> state;
    Reports reports;
    // Declared last and so destroyed first, while the record and the reports it was created with
    // still exist.
    std::unique_ptr<SyncState> sync;
};

TEST_F(SyncStateTest, NewStateHasUnknownClocksAndCopiesTheRecord)
{
    // Waveform differs from open()'s default mode, so the check of reportPreference shows that the
    // mode was really copied from the record.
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
    // Both clocks start out known, which lets the end of the test show that flushing one queue
    // leaves the other's clock alone.
    sync->videoClock.set(2.0, state->videoQueue.serial());
    sync->audioClock.set(2.0, state->audioQueue.serial());

    state->videoQueue.flush();
    // The marker opens a new serial in the video queue. The clock still carries the former one, so
    // its 2.0 counts as unknown.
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

// Inherits the fixture and the parameter interface separately, since the fixture itself has no
// parameter; the other parameterized suites below do the same.
class MasterChoice : public SyncStateTest, public testing::WithParamInterface<MasterCase> {};

TEST_P(MasterChoice, VideoLeadsWhenThereIsVideo)
{
    const MasterCase& c = GetParam();
    open(c.videoIndex, c.audioIndex);
    // All three clocks are known even where a stream is missing, so the choice has to come from
    // the stream indices. Their different values tell which clock was read.
    hold(sync->videoClock, 1.0, state->videoQueue);
    hold(sync->audioClock, 2.0, state->audioQueue);
    sync->externalClock.set(3.0, 0);
    sync->externalClock.setPaused(true);

    EXPECT_EQ(sync->masterType(), c.master);
    // Indexed by the value of SyncMaster, so it relies on the order Audio, Video, External: the
    // 1.0 in the middle is what the video clock holds. Reordering that enum means reordering this
    // list.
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
    // Audio is its own master here, but an unknown clock minus itself is still NaN; zero comes
    // once the clock has a value.
    EXPECT_TRUE(std::isnan(sync->audioMinusMaster()));

    hold(sync->audioClock, 8.5, state->audioQueue);

    EXPECT_EQ(sync->audioMinusMaster(), 0.0);
}

TEST_F(SyncStateTest, AudioMinusMasterFollowsTheVideoClock)
{
    open(0, 1);
    // With video present the master is the video clock. While that is unknown the difference is
    // NaN, even though the audio clock is known; afterwards it is 8.5 - 8.0 = 0.5.
    hold(sync->audioClock, 8.5, state->audioQueue);
    EXPECT_TRUE(std::isnan(sync->audioMinusMaster())) << "no picture shown yet";

    hold(sync->videoClock, 8.0, state->videoQueue);

    EXPECT_EQ(sync->audioMinusMaster(), 0.5);
}

// The audio stream is present in each case, and the external clock stands ready at 30.0 as the
// last resort, so a reported 30.0 means that neither stream's clock was used.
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
    // Setting a clock to NaN leaves it unknown even though its serial is current.
    sync->videoClock.set(c.video, state->videoQueue.serial());
    sync->audioClock.set(c.audio, state->audioQueue.serial());
    sync->externalClock.set(30.0, 0);
    // Has to follow the set() above: the clock keeps the earlier serial while the queue moves on.
    if (c.videoStale)
        state->videoQueue.putFlushMarker();

    sync->reportPosition();

    ASSERT_EQ(reports.positions.size(), 1u);
    // Exact equality holds although the clocks are running, because the value reported is the
    // stored one and not the reading at this moment.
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

// Every call that reports does so through the callback; without one the same calls set the same
// clocks and call nothing.
TEST_F(SyncStateTest, NoCallbackNoReport)
{
    // Shared by both halves of the test, so the silent SyncState goes through the same calls as
    // the reporting one.
    auto reportingCalls = [](PlaybackState& opened, SyncState& tested) {
        tested.updateVideoClock(1.0, opened.videoQueue.serial());
        tested.updateAudioClock(2.0, opened.audioQueue.serial(), secondsNow());
        tested.resetExternalAfterSeek(0, 5000000);
        tested.reportPosition();
    };
    open(0, 1);
    reportingCalls(*state, *sync);
    // Proves that the calls do report when there is a callback; without this the silent half could
    // pass for the wrong reason.
    ASSERT_EQ(reports.positions.size(), 4u) << "each of these calls reports";

    // A record of its own keeps the silent run independent of the first one's queues and clocks.
    auto silentState = openedState(0, 1, DisplayMode::Pictures);
    auto silent = SyncState::create(*silentState, nullptr, nullptr);
    reportingCalls(*silentState, *silent);

    EXPECT_EQ(silent->videoClock.pts(), 1.0);
    EXPECT_EQ(silent->audioClock.pts(), 2.0);
    // The seek target is in microseconds: 5,000,000 becomes 5.0 s.
    EXPECT_EQ(silent->externalClock.pts(), 5.0);
    EXPECT_EQ(reports.positions.size(), 4u);
}

TEST_F(SyncStateTest, ByteSeekReportsZeroAndLeavesTheExternalClockUnknown)
{
    open(0, 1);
    // A known value beforehand, so that the NaN below can only come from the reset.
    sync->externalClock.set(12.0, 0);

    // With the byte flag the target is a place in the file and gives no time, so 123456 must not
    // show up as a position.
    sync->resetExternalAfterSeek(AVSEEK_FLAG_BYTE, 123456);

    EXPECT_EQ(reports.positions, std::vector<double>{0.0});
    EXPECT_TRUE(std::isnan(sync->externalClock.read()));
    EXPECT_EQ(sync->externalClock.serial(), 0);
}

TEST_F(SyncStateTest, TimeSeekSetsTheExternalClockToTheTarget)
{
    open(0, 1);

    // Taken before the call, so `elapsed` covers at least the time the clock has been running and
    // can serve as its upper bound.
    const double before = secondsNow();
    sync->resetExternalAfterSeek(0, 42500000);

    EXPECT_EQ(reports.positions, std::vector<double>{42.5});
    EXPECT_EQ(sync->externalClock.pts(), 42.5);
    // Set at the target and running since: it has gone on by no more than the time since then.
    const double reading = sync->externalClock.read();
    const double elapsed = secondsNow() - before;
    EXPECT_GE(reading, 42.5) << "serial 0 is the external clock's own";
    EXPECT_LE(reading, 42.5 + elapsed);
    EXPECT_EQ(sync->externalClock.serial(), 0);
}

enum class Side { Video, Audio };

// `follows` tells whether the external clock is expected to take over the new reading.
struct UpdateCase {
    const char* name;
    Side side;
    double external;  // NaN: never set
    double pts;
    bool follows;
};

void PrintTo(const UpdateCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class ClockUpdate : public SyncStateTest, public testing::WithParamInterface<UpdateCase> {};

// A picture shown or audio heard sets its clock and reports it; the external clock takes the new
// reading only when it is unknown or far off.
TEST_P(ClockUpdate, PullsTheExternalClockAndReports)
{
    const UpdateCase& c = GetParam();
    const bool video = c.side == Side::Video;
    // Audio is tested without a video stream, so it is the master there, and in Waveform mode,
    // where its position is the preferred one to report.
    open(video ? 0 : -1, video ? 1 : 0, video ? DisplayMode::Pictures : DisplayMode::Waveform);
    if (!std::isnan(c.external))
        sync->externalClock.set(c.external, 0);
    // Standing still, the external clock keeps the distance the case states: 3.5 against 3.04
    // stays 0.46 however long the test takes.
    sync->externalClock.setPaused(true);
    const double before = secondsNow();

    if (video)
        sync->updateVideoClock(c.pts, state->videoQueue.serial());
    else
        sync->updateAudioClock(c.pts, state->audioQueue.serial(), before);
    const double elapsed = secondsNow() - before;

    const MediaClock& updated = video ? sync->videoClock : sync->audioClock;
    EXPECT_EQ(updated.pts(), c.pts);
    if (!video) {
        // The drift is the value less the time it was set at. `before` was passed as that time, so
        // the result is exact.
        EXPECT_EQ(sync->audioClock.drift(), c.pts - before);
    }
    // The updated clock is already running when its reading is copied, so the external value may
    // lie a little above `pts`, by no more than `elapsed`. The serial is copied with it.
    if (c.follows) {
        EXPECT_GE(sync->externalClock.pts(), c.pts);
        EXPECT_LE(sync->externalClock.pts(), c.pts + elapsed);
        EXPECT_EQ(sync->externalClock.serial(), updated.serial());
    } else {
        EXPECT_EQ(sync->externalClock.pts(), c.external);
        EXPECT_EQ(sync->externalClock.serial(), 0);
    }
    EXPECT_EQ(reports.positions, std::vector<double>{c.pts});
}

// The clocks 0.46 and 0.5 s apart are left alone, the one 53 s off (60.0 against 7.0) is pulled,
// and an unknown one takes the reading at once.
INSTANTIATE_TEST_SUITE_P(SyncState, ClockUpdate,
                         testing::Values(UpdateCase{"PictureWithUnknownExternal", Side::Video, NAN, 3.0, true},
                                         UpdateCase{"PictureWithExternalClose", Side::Video, 3.5, 3.04, false},
                                         UpdateCase{"AudioWithExternalFarOff", Side::Audio, 60.0, 7.0, true},
                                         UpdateCase{"AudioWithExternalClose", Side::Audio, 7.5, 7.0, false}),
                         [](const testing::TestParamInfo<UpdateCase>& tested) { return tested.param.name; });

// How a clock came to stand: paused by itself it holds the value it was last set to, however long
// ago; paused with the others (the user's pause) the external clock first takes the value it had
// run to.
enum class PausedBy { Itself, ThePlayback };
enum class Which { Audio, Video, External };

struct StandingCase {
    const char* name;
    PausedBy pausedBy;
    Which clock;
};

void PrintTo(const StandingCase& tested, std::ostream* out)
{
    *out << tested.name;
}

// clock() and queueSerial() both switch on the same parameter and have to stay matched: a clock
// set with another queue's serial would read NaN. Both need open() to have run.
class PausedClock : public SyncStateTest, public testing::WithParamInterface<StandingCase> {
protected:
    MediaClock& clock()
    {
        switch (GetParam().clock) {
        case Which::Audio:
            return sync->audioClock;
        case Which::Video:
            return sync->videoClock;
        case Which::External:
            break;
        }
        return sync->externalClock;
    }
    int queueSerial() const
    {
        switch (GetParam().clock) {
        case Which::Audio:
            return state->audioQueue.serial();
        case Which::Video:
            return state->videoQueue.serial();
        case Which::External:
            break;
        }
        // The external clock follows no packet queue; it is set with serial 0 throughout these
        // tests.
        return 0;
    }
};

// A paused clock reads what it stood at when the pause came, and keeps reading it while time goes on.
TEST_P(PausedClock, StandsWhereThePauseFoundIt)
{
    open(0, 1);
    // Set one second in the past, so the two outcomes lie far apart: a clock that holds its value
    // reads 5.0, one that had run on reads about 6.0.
    const double setFor = secondsNow() - 1.0;
    clock().setAt(5.0, queueSerial(), setFor);
    const double before = secondsNow();
    if (GetParam().pausedBy == PausedBy::Itself)
        clock().setPaused(true);
    else
        sync->pauseClocks();
    const double elapsed = secondsNow() - before;

    EXPECT_TRUE(clock().isPaused());
    const double frozen = clock().read();
    if (GetParam().pausedBy == PausedBy::ThePlayback) {
        EXPECT_TRUE(sync->clocksPaused());
    }
    // Here alone the pause first brings the clock up to date, from 5.0 to about 6.0. `elapsed`
    // allows for the time pauseClocks() itself took.
    if (GetParam().pausedBy == PausedBy::ThePlayback && GetParam().clock == Which::External) {
        // It had run on for the second since it was set.
        EXPECT_GE(frozen, 5.0 + (before - setFor));
        EXPECT_LE(frozen, 5.0 + (before - setFor) + elapsed);
    } else {
        // The second since it was set does not count: the stored value is what stays.
        EXPECT_EQ(frozen, 5.0);
    }
    EXPECT_EQ(clock().pts(), frozen);
    // Time goes on: a running clock set now would have moved on.
    MediaClock running;
    running.set(0.0, 0);
    // Waits for a little over 2 ms on a clock known to run. Comparing at once could pass even if
    // the paused clock were still moving.
    while (running.read() <= 0.002) {
    }
    EXPECT_EQ(clock().read(), frozen) << "the paused clock went on";
}

INSTANTIATE_TEST_SUITE_P(
    SyncState, PausedClock,
    testing::Values(StandingCase{"ExternalPausedByItself", PausedBy::Itself, Which::External},
                    StandingCase{"AudioPausedByItself", PausedBy::Itself, Which::Audio},
                    StandingCase{"ExternalPausedWithThePlayback", PausedBy::ThePlayback, Which::External},
                    StandingCase{"AudioPausedWithThePlayback", PausedBy::ThePlayback, Which::Audio},
                    StandingCase{"VideoPausedWithThePlayback", PausedBy::ThePlayback, Which::Video}),
    [](const testing::TestParamInfo<StandingCase>& tested) { return tested.param.name; });

struct ResumeCase {
    const char* name;
    // Stands for the result of asking the input to pause: AVERROR(ENOSYS) says the input has no
    // such operation, 0 that it paused.
    int readPauseResult;
    bool runsOn;  // the clock takes its running reading, not the held value
};

void PrintTo(const ResumeCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class Resume : public SyncStateTest, public testing::WithParamInterface<ResumeCase> {};

// An input that could not pause kept reading, so the held picture's value goes on; otherwise the
// video clock takes its running reading.
TEST_P(Resume, SetsTheVideoClockAndUnpausesEveryClock)
{
    const ResumeCase& c = GetParam();
    open(0, 1);
    const double before = secondsNow();
    // Held, this clock reads 7.0; had it run since it was set, it would read 9.0 at `before`. The
    // two seconds keep both results clearly apart.
    sync->videoClock.setAt(7.0, state->videoQueue.serial(), before - 2.0);
    sync->videoClock.setPaused(true);

    sync->resumeClocks(c.readPauseResult);
    const double elapsed = secondsNow() - before;

    // A picture at 7.0, shown two seconds before the pause.
    const double least = c.runsOn ? 9.0 : 7.0;
    EXPECT_GE(sync->videoClock.pts(), least);
    // For the held value the bounds meet at 7.0, which makes the check exact; the running one may
    // reach 9.0 plus `elapsed`. pts() is compared because read() would go on moving after the
    // resume.
    EXPECT_LE(sync->videoClock.pts(), least + (c.runsOn ? elapsed : 0.0));
    // The test paused the video clock by itself, yet the resume must leave all three clocks
    // running and the common pause off.
    EXPECT_FALSE(sync->videoClock.isPaused());
    EXPECT_FALSE(sync->audioClock.isPaused());
    EXPECT_FALSE(sync->externalClock.isPaused());
    EXPECT_FALSE(sync->clocksPaused());
}

INSTANTIATE_TEST_SUITE_P(SyncState, Resume,
                         testing::Values(ResumeCase{"InputThatCouldNotPauseKeepsTheHeldPicture", AVERROR(ENOSYS),
                                                    false},
                                         ResumeCase{"PausedInputTakesTheRunningReading", 0, true}),
                         [](const testing::TestParamInfo<ResumeCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace movira
