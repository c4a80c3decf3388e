/*
 * Checks two small calculations of video decoding, each through a table of named cases: how many
 * pictures are left when decoding resumes, and when the loop filter may be left out. A case struct
 * holds the arguments and the expected result, and one test body per table makes the call and
 * compares. No decoder is created and no state is shared, so the cases can run in any order.
 */
#include "engine/video/video_decoder.h"
#include "engine/video/video_pipeline.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace movira {
namespace {

constexpr double Duration = 0.04;  // 25 pictures per second

struct RefillCase {
    const char* name;
    double slowestDecode;  // seconds
    double pictureSeconds;
    int refillAt;
};

class PictureRefill : public testing::TestWithParam<RefillCase> {};

// The pictures left when the decoder starts again cover its slowest packet and one picture more.
TEST_P(PictureRefill, LeavesEnoughPicturesForTheSlowestPacket)
{
    const RefillCase& c = GetParam();
    EXPECT_EQ(pictureRefillMark(c.slowestDecode, c.pictureSeconds), c.refillAt);
}

// The slowest time is counted in picture durations, rounded up, and one is added: 0.115 / 0.04 is
// 2.875, so 3 + 1 = 4, while exactly two durations give 2 + 1 = 3. An infinite time and a duration
// of 0 yield no usable count, so both expect the cap, PictureRingLimit - 1.
INSTANTIATE_TEST_SUITE_P(
    PictureRefill, PictureRefill,
    testing::Values(RefillCase{"NothingDecodedYet", 0.0, Duration, 1}, RefillCase{"FastPictures", 0.006, Duration, 2},
                    RefillCase{"AFullHdKeyFrame", 0.115, Duration, 4},
                    RefillCase{"ExactlyTwoDurations", 2 * Duration, Duration, 3},
                    RefillCase{"AKeyFrameLongerThanTheRingCovers", 0.35, Duration, PictureRingLimit - 1},
                    RefillCase{"AStalledCall", std::numeric_limits<double>::infinity(), Duration, PictureRingLimit - 1},
                    RefillCase{"UnknownPictureDuration", 0.115, 0.0, PictureRingLimit - 1}),
    [](const testing::TestParamInfo<RefillCase>& tested) { return std::string(tested.param.name); });

struct LoopFilterCase {
    const char* name;
    int shownHeight;
    int pictureHeight;
    AVDiscard skipped;
};

class LoopFilterSkip : public testing::TestWithParam<LoopFilterCase> {};

// Only pictures shrunk to a third of their height or less leave the filter out, and then only
// for pictures that no other is predicted from.
TEST_P(LoopFilterSkip, LeavesOutOnlyWhatTheShrinkHides)
{
    const LoopFilterCase& c = GetParam();
    EXPECT_EQ(loopFilterSkip(c.shownHeight, c.pictureHeight), c.skipped);
}

// The boundary itself counts as small enough: 360 × 3 is exactly 1080 and expects the skip, 361 ×
// 3 = 1083 does not. A shown height of 0 would also pass that comparison, yet it expects the
// default.
INSTANTIATE_TEST_SUITE_P(LoopFilterSkip, LoopFilterSkip,
                         testing::Values(LoopFilterCase{"FullHdInTheVideoArea", 334, 1080, AVDISCARD_NONREF},
                                         LoopFilterCase{"UltraHdInTheVideoArea", 334, 2160, AVDISCARD_NONREF},
                                         LoopFilterCase{"ExactlyAThird", 360, 1080, AVDISCARD_NONREF},
                                         LoopFilterCase{"JustOverAThird", 361, 1080, AVDISCARD_DEFAULT},
                                         LoopFilterCase{"HdInTheVideoArea", 334, 720, AVDISCARD_DEFAULT},
                                         LoopFilterCase{"Enlarged", 720, 480, AVDISCARD_DEFAULT},
                                         LoopFilterCase{"NothingShownYet", 0, 1080, AVDISCARD_DEFAULT}),
                         [](const testing::TestParamInfo<LoopFilterCase>& tested) {
                             return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace movira
