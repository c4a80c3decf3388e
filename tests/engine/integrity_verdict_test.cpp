/*
 * Feeds hand-made findings to judgeIntegrity and checks the class, share, end and damaged
 * stretches it gives back; no media file is opened. The tests start from intactFindings, which
 * describes a file with nothing wrong, and then change just the fields they are about, so a
 * failure points at those fields. IntegrityVerdictEnd goes through the ways the data can end
 * before or after a stated duration of 10 s. The ZeroRun suite stands apart: it checks
 * containsZeroRun on byte buffers around the length LostClusterBytes.
 */
#include "engine/integrity/integrity_verdict.h"
#include "engine/integrity/integrity_pass.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace movira {
namespace {

// The data reaches exactly the stated duration, something decoded and the pass got to the end. A
// duration of 0 stands for a file that states none; dataEnd is then 0 too, so such a test has to
// set it afterwards.
IntegrityFindings intactFindings(double duration)
{
    IntegrityFindings findings;
    findings.statedDuration = duration;
    findings.dataEnd = duration;
    findings.anyDecoded = true;
    findings.endReached = true;
    return findings;
}

TEST(IntegrityVerdict, EverythingThereIsComplete)
{
    IntegrityVerdict verdict = judgeIntegrity(intactFindings(10));
    EXPECT_EQ(verdict.verdictClass, IntegrityClass::Complete);
    // The share is in thousandths of the duration, so 1000 is the whole file.
    EXPECT_EQ(verdict.playableShare, 1000);
    EXPECT_DOUBLE_EQ(verdict.playableUntil, 10);
    EXPECT_TRUE(verdict.damagedStretches.empty());
}

TEST(IntegrityVerdict, DamagedSpotsLessThanASecondApartAreOneStretch)
{
    IntegrityFindings findings = intactFindings(10);
    // The spots are given out of order, so the judge has to sort them before joining. From 1.2 to
    // 1.5 is a gap of 0.3 s, which joins the two into 1.0-1.6; from 1.6 to 3.0 is 1.4 s, which
    // keeps the last one apart.
    findings.damage = {{3.0, 3.1}, {1.5, 1.6}, {1.0, 1.2}};
    IntegrityVerdict verdict = judgeIntegrity(findings);
    EXPECT_EQ(verdict.verdictClass, IntegrityClass::Damaged);
    EXPECT_EQ(verdict.damagedStretches, (std::vector<TimeRange>{{1.0, 1.6}, {3.0, 3.1}}));
    // The share is of what plays: 10 s less the 0.2, 0.1 and 0.1 s that are damaged, not less the
    // stretches they are shown in.
    EXPECT_EQ(verdict.playableShare, 960);
}

TEST(IntegrityVerdict, DataEndingMoreThanASecondEarlyIsACut)
{
    IntegrityFindings findings = intactFindings(10);
    findings.dataEnd = 6;
    // The first range straddles the end of the data at 6 and is clipped to 5.5-6; the second lies
    // wholly behind it and disappears.
    findings.damage = {{5.5, 6.5}, {8, 9}};
    IntegrityVerdict verdict = judgeIntegrity(findings);
    EXPECT_EQ(verdict.verdictClass, IntegrityClass::CutShort);
    EXPECT_DOUBLE_EQ(verdict.playableUntil, 6);
    EXPECT_DOUBLE_EQ(verdict.duration, 10);
    // Damage past the end of the data is part of the missing tail, not a stretch of its own.
    EXPECT_EQ(verdict.damagedStretches, (std::vector<TimeRange>{{5.5, 6}}));
    // Of the 10 stated seconds 6 have data, and 0.5 of those are damaged: 5.5 of 10 is 550.
    EXPECT_EQ(verdict.playableShare, 550);
}

// One row of the table below. The name becomes part of the test's name, so GoogleTest accepts only
// letters, digits and underscores in it.
struct EndCase {
    const char* name;
    double dataEnd;
    bool endReached;
    ContainerExtent extent;
    std::vector<TimeRange> damage;
    IntegrityClass expected;
};

void PrintTo(const EndCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class IntegrityVerdictEnd : public testing::TestWithParam<EndCase> {};

TEST_P(IntegrityVerdictEnd, ACutIsAnEarlyEndThatTheFileCannotExplain)
{
    IntegrityFindings findings = intactFindings(10);
    findings.dataEnd = GetParam().dataEnd;
    findings.endReached = GetParam().endReached;
    findings.extent = GetParam().extent;
    findings.damage = GetParam().damage;
    EXPECT_EQ(judgeIntegrity(findings).verdictClass, GetParam().expected);
}

constexpr ContainerExtent Unknown = ContainerExtent::Unknown, Whole = ContainerExtent::Whole,
                          CutExtent = ContainerExtent::Cut;

INSTANTIATE_TEST_SUITE_P(
    Cases, IntegrityVerdictEnd,
    testing::Values(EndCase{"WithinTolerance", 9.2, true, Unknown, {}, IntegrityClass::Complete},
                    EndCase{"PastTheStatedEnd", 10.4, true, Unknown, {}, IntegrityClass::Complete},
                    EndCase{"EarlyEnd", 8.5, true, Unknown, {}, IntegrityClass::CutShort},
                    EndCase{"PassStoppedEarly", 3, false, Unknown, {}, IntegrityClass::Complete},
                    // The container ends inside a unit: cut where the data ends early; where every
                    // frame up to the duration is there, the header only claims a few bytes more.
                    EndCase{"ContainerCut", 8, true, CutExtent, {}, IntegrityClass::CutShort},
                    EndCase{"ContainerClaimsMore", 10, true, CutExtent, {}, IntegrityClass::Complete},
                    // A whole container read cleanly to an early end: its duration claims too much.
                    EndCase{"WholeContainerOverstates", 6, true, Whole, {}, IntegrityClass::Complete},
                    EndCase{"WholeContainerDamagedAtTheEnd", 6, true, Whole, {{5.5, 5.6}}, IntegrityClass::CutShort},
                    EndCase{"WholeContainerDamagedEarlier", 6, true, Whole, {{2, 2.1}}, IntegrityClass::Damaged}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(IntegrityVerdict, ALostTailLacksWhatTheDataFallsShortOfTheDurationWithinTheCutTolerance)
{
    IntegrityFindings findings = intactFindings(10);
    // The flag makes a shortfall count that the one-second tolerance would let pass: 0.5 s is no
    // cut, but becomes the damaged stretch 9.5-10 and costs 50 thousandths.
    findings.tailLost = true;
    findings.dataEnd = 9.5;
    IntegrityVerdict verdict = judgeIntegrity(findings);
    EXPECT_EQ(verdict.verdictClass, IntegrityClass::Damaged);
    EXPECT_EQ(verdict.damagedStretches, (std::vector<TimeRange>{{9.5, 10}}));
    EXPECT_EQ(verdict.playableShare, 950);
    // A few hundredths short of the duration is a stray timestamp, not a loss.
    findings.dataEnd = 9.95;
    // The flag is still set here, so it is the size of the gap, 0.05 s, that keeps the file
    // complete.
    EXPECT_EQ(judgeIntegrity(findings).verdictClass, IntegrityClass::Complete);
}

TEST(IntegrityVerdict, ACutFileStatingNoDurationOfItsOwnHasNoLargerTotal)
{
    IntegrityFindings findings = intactFindings(0);
    // Without a stated duration there is nothing for the data to fall short of, so the container's
    // extent is the only sign of the cut.
    findings.extent = ContainerExtent::Cut;
    findings.dataEnd = 4.2;
    IntegrityVerdict verdict = judgeIntegrity(findings);
    EXPECT_EQ(verdict.verdictClass, IntegrityClass::CutShort);
    EXPECT_DOUBLE_EQ(verdict.playableUntil, 4.2);
    EXPECT_DOUBLE_EQ(verdict.duration, 4.2);
}

TEST(IntegrityVerdict, WithoutAStatedDurationTheDataIsTheWhole)
{
    IntegrityFindings findings = intactFindings(0);
    findings.dataEnd = 7;
    IntegrityVerdict verdict = judgeIntegrity(findings);
    EXPECT_EQ(verdict.verdictClass, IntegrityClass::Complete);
    EXPECT_DOUBLE_EQ(verdict.duration, 7);
}

TEST(IntegrityVerdict, UnplayableCarriesItsCause)
{
    // The other findings still claim 10 s of decoded data; a failure to open outweighs them and
    // brings the share down to 0.
    IntegrityFindings noDecoder = intactFindings(10);
    noDecoder.openFailure = UnplayableCause::NoDecoder;
    IntegrityVerdict verdict = judgeIntegrity(noDecoder);
    EXPECT_EQ(verdict.verdictClass, IntegrityClass::Unplayable);
    EXPECT_EQ(verdict.cause, UnplayableCause::NoDecoder);
    EXPECT_EQ(verdict.playableShare, 0);

    // Here no failure to open is set, so the cause has to come from the fact that nothing decoded.
    IntegrityFindings nothing = intactFindings(10);
    nothing.anyDecoded = false;
    EXPECT_EQ(judgeIntegrity(nothing).cause, UnplayableCause::NothingDecodes);
}

// The run must fit into the buffer, runStart + runLength <= size, because the fill below checks no
// bounds.
struct ZeroRunCase {
    std::size_t size;
    std::size_t runStart;
    std::size_t runLength;
    bool expected;
};

class ZeroRun : public testing::TestWithParam<ZeroRunCase> {};

TEST_P(ZeroRun, FindsRunsOfTheMinimumLengthAnywhere)
{
    const ZeroRunCase& tested = GetParam();
    // The filler is not zero, so the run written next holds the only zeros in the buffer.
    std::vector<std::uint8_t> bytes(tested.size, 0x5A);
    std::fill_n(bytes.begin() + long(tested.runStart), tested.runLength, 0);
    EXPECT_EQ(containsZeroRun(bytes.data(), bytes.size(), LostClusterBytes), tested.expected);
}

// The limit is 4096: one byte less is not a run. Runs at the very start and the very end guard the
// edges of the search. The one from 4095 to 8190 lies across a multiple of 4096, so looking only
// for whole aligned blocks would miss it. The last buffer is all zeros but shorter than the limit.
INSTANTIATE_TEST_SUITE_P(Cases, ZeroRun,
                         testing::Values(ZeroRunCase{20000, 100, 4095, false}, ZeroRunCase{20000, 100, 4096, true},
                                         ZeroRunCase{20000, 0, 4096, true}, ZeroRunCase{20000, 4095, 4096, true},
                                         ZeroRunCase{20000, 20000 - 4096, 4096, true},
                                         ZeroRunCase{20000, 20000 - 4095, 4095, false},
                                         ZeroRunCase{4000, 0, 4000, false}));

}  // namespace
}  // namespace movira
