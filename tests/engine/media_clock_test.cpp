/*
 * Checks what a clock reads: NaN while it was never set or when the serial it was set under is no
 * longer its queue's, otherwise the stored value, moved on by the time passed unless it is paused.
 * The queue's serial is an atomic owned by the test and handed over by pointer, so changing it
 * makes the clock stale. The last tests cover followSlave, by which one clock takes over another's
 * value and serial.
 */
#include "engine/sync/media_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace movira {
namespace {

TEST(MediaClock, NeverSetReadsUnknown)
{
    std::atomic<int> queueSerial{0};
    MediaClock fed(&queueSerial);
    MediaClock external;

    EXPECT_TRUE(std::isnan(fed.read()));
    EXPECT_TRUE(std::isnan(external.read()));
    EXPECT_EQ(fed.serial(), -1);
}

TEST(MediaClock, GoesStaleWhenItsQueueMovesToANewSerial)
{
    // Declared before the clock, which goes on reading it through the pointer and so must not
    // outlive it.
    std::atomic<int> queueSerial{5};
    MediaClock clock(&queueSerial);
    clock.set(3.0, 5);
    ASSERT_FALSE(std::isnan(clock.read()));

    queueSerial = 6;

    EXPECT_TRUE(std::isnan(clock.read()));
    EXPECT_EQ(clock.pts(), 3.0) << "the stored value stays";
}

struct RunningCase {
    const char* name;
    double setSecondsAgo;  // 0: set now
};

void PrintTo(const RunningCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class RunningClock : public testing::TestWithParam<RunningCase> {};

// A running clock reads its value plus the time since the moment it was set for.
TEST_P(RunningClock, AdvancesWithTime)
{
    const double ago = GetParam().setSecondsAgo;
    MediaClock clock;
    // Taken before the clock is set, as `elapsed` is taken after it is read, so the time that
    // really passed lies between 0 and `elapsed`. The bounds hold however slow the machine is: set
    // for 5 s ago, the reading lies between 17 and 17 + elapsed.
    const double before = secondsNow();
    if (ago == 0.0)
        clock.set(12.0, 0);
    else
        clock.setAt(12.0, 0, before - ago);
    const double reading = clock.read();
    const double elapsed = secondsNow() - before;

    EXPECT_GE(reading, 12.0 + ago);
    EXPECT_LE(reading, 12.0 + ago + elapsed);
    // The drift is the value less the moment it was set for. When set now, that moment may lie up
    // to `elapsed` after `before`, hence the lower bound.
    EXPECT_GE(clock.drift(), 12.0 - (before - ago) - elapsed);
    EXPECT_LE(clock.drift(), 12.0 - (before - ago));
}

INSTANTIATE_TEST_SUITE_P(MediaClock, RunningClock,
                         testing::Values(RunningCase{"SetNow", 0.0}, RunningCase{"SetForFiveSecondsAgo", 5.0}),
                         [](const testing::TestParamInfo<RunningCase>& tested) { return tested.param.name; });

// A NaN leaves that clock unset. `copies` tells whether the external clock must end up with the
// slave's value and serial.
struct FollowCase {
    const char* name;
    double own;  // NaN: never set
    double slave;
    bool copies;
};

void PrintTo(const FollowCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class FollowSlave : public testing::TestWithParam<FollowCase> {};

TEST_P(FollowSlave, CopiesTheSlaveOnlyWhenUnknownOrTooFarApart)
{
    const FollowCase& c = GetParam();
    std::atomic<int> slaveQueueSerial{7};
    MediaClock slave(&slaveQueueSerial);
    MediaClock external;
    // Paused clocks read exactly their values.
    slave.setPaused(true);
    external.setPaused(true);
    if (!std::isnan(c.slave))
        slave.set(c.slave, 7);
    if (!std::isnan(c.own))
        external.set(c.own, 0);

    external.followSlave(slave);

    if (c.copies) {
        EXPECT_EQ(external.pts(), c.slave);
        // The slave was set under 7 and the external clock under 0, so the serial also shows whose
        // setting is in place.
        EXPECT_EQ(external.serial(), 7);
    } else if (std::isnan(c.own)) {
        EXPECT_TRUE(std::isnan(external.pts()));
    } else {
        EXPECT_EQ(external.pts(), c.own);
        EXPECT_EQ(external.serial(), 0);
    }
}

// Three seconds apart is left alone, eleven in either direction is copied. A slave without a value
// is never copied, whether or not the external clock has one.
INSTANTIATE_TEST_SUITE_P(MediaClock, FollowSlave,
                         testing::Values(FollowCase{"Unknown", NAN, 20.0, true},
                                         FollowCase{"ThreeSecondsApart", 23.0, 20.0, false},
                                         FollowCase{"ElevenSecondsApart", 31.0, 20.0, true},
                                         FollowCase{"ElevenSecondsBehind", 9.0, 20.0, true},
                                         FollowCase{"SlaveUnknown", 31.0, NAN, false},
                                         FollowCase{"BothUnknown", NAN, NAN, false}),
                         [](const testing::TestParamInfo<FollowCase>& tested) { return tested.param.name; });

TEST(MediaClock, FollowSlaveIgnoresAStaleSlave)
{
    std::atomic<int> slaveQueueSerial{2};
    MediaClock slave(&slaveQueueSerial);
    slave.set(50.0, 2);
    // The two values are 49 s apart, enough for a copy, so only the outdated serial can hold it
    // back.
    slaveQueueSerial = 3;
    MediaClock external;
    external.set(1.0, 0);
    external.setPaused(true);

    external.followSlave(slave);

    EXPECT_EQ(external.pts(), 1.0);
}

}  // namespace
}  // namespace movira
