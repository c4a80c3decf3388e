#include "engine/sync/frame_timing.h"
#include "engine/video/video_refresh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace movira {
namespace {

constexpr double Duration = 0.04;  // 25 pictures per second
constexpr double MaxDuration = 10.0;
constexpr double Start = 1000.0;  // when the timing started over (start or seek), seconds

// A timing as the decoder leaves it when it starts over: no picture shown, no duration known.
struct StartedTiming {
    StartedTiming()
    {
        timing.lastPts = FrameTiming::NoPts;
        timing.lastDuration = 0.0;
        timing.frameTimer = Start;
    }
    // Asks whether the picture at `pts` is due at `time`; records it as shown when it is, as the
    // refresh does.
    bool show(double pts, double time, int decoded = PrerollPictures)
    {
        remaining = 1.0;
        const bool due = pictureDue(pts, timing, time, decoded, remaining);
        if (due)
            timing.lastPts = pts;
        return due;
    }
    FrameTiming timing{MaxDuration};
    double remaining = 1.0;
};

TEST(PictureDue, TheFirstPictureIsDueWhenDecodedAndTheNextOneADurationAfterItIsShown)
{
    StartedTiming pictures;
    const double firstShown = Start + 0.7;  // a large key frame took 0.7 s to decode

    ASSERT_TRUE(pictures.show(0.0, firstShown));
    EXPECT_EQ(pictures.timing.lateCount, 0);

    EXPECT_FALSE(pictures.show(Duration, firstShown + 0.01)) << "shown a duration after the first, not at once";
    EXPECT_NEAR(pictures.remaining, Duration - 0.01, 1e-9);
    EXPECT_TRUE(pictures.show(Duration, firstShown + Duration + 0.001));
    EXPECT_EQ(pictures.timing.lateCount, 0);
}

// Right after a key frame the next pictures may each take the decoder longer than a duration:
// the pace starts once a few are decoded ahead, and none of them comes late.
TEST(PictureDue, AfterTheFirstPictureThePaceWaitsForPicturesDecodedAhead)
{
    StartedTiming pictures;
    ASSERT_TRUE(pictures.show(0.0, Start));

    EXPECT_FALSE(pictures.show(Duration, Start + 2 * Duration, 1)) << "only the second is decoded";
    EXPECT_NEAR(pictures.remaining, PrerollLimit - 2 * Duration, 1e-9) << "looked at again when the hold ends";
    EXPECT_FALSE(pictures.show(Duration, Start + 3 * Duration, PrerollPictures - 1));
    const double paceStarts = Start + 4 * Duration;
    ASSERT_TRUE(pictures.show(Duration, paceStarts, PrerollPictures));
    EXPECT_EQ(pictures.timing.lateCount, 0);

    EXPECT_FALSE(pictures.show(2 * Duration, paceStarts + Duration / 2, 1)) << "paced from here on";
    EXPECT_TRUE(pictures.show(2 * Duration, paceStarts + Duration, 1));
    EXPECT_EQ(pictures.timing.lateCount, 0);
}

TEST(PictureDue, TheFirstPictureIsHeldNoLongerThanTheLimit)
{
    StartedTiming pictures;
    ASSERT_TRUE(pictures.show(0.0, Start));
    EXPECT_FALSE(pictures.show(Duration, Start + PrerollLimit - 0.001, 1));
    EXPECT_TRUE(pictures.show(Duration, Start + PrerollLimit, 1)) << "a decoder that cannot get ahead";
    EXPECT_EQ(pictures.timing.lateCount, 0);
}

TEST(PictureDue, AFirstPictureAfterASeekIsShownAtOnceWhileTheLastOneWasHeld)
{
    StartedTiming pictures;
    ASSERT_TRUE(pictures.show(0.0, Start));
    ASSERT_FALSE(pictures.show(Duration, Start + Duration, 1));
    pictures.timing.lastPts = FrameTiming::NoPts;  // the decoder started over after a seek
    pictures.timing.lastDuration = 0.0;

    EXPECT_TRUE(pictures.show(10.0, Start + 2 * Duration, 1));
}

struct LatenessCase {
    const char* name;
    double behind;  // how long after it is due the third picture is asked for, seconds
    int late;
    bool timerJumpsToNow;
};

class PictureLateness : public testing::TestWithParam<LatenessCase> {};

TEST_P(PictureLateness, CountsPicturesMoreThanHalfADurationBehind)
{
    const LatenessCase& c = GetParam();
    StartedTiming pictures;
    ASSERT_TRUE(pictures.show(0.0, Start));
    ASSERT_TRUE(pictures.show(Duration, Start + Duration));
    const double due = Start + 2 * Duration;

    ASSERT_TRUE(pictures.show(2 * Duration, due + c.behind));

    EXPECT_EQ(pictures.timing.lateCount, c.late);
    EXPECT_DOUBLE_EQ(pictures.timing.frameTimer, c.timerJumpsToNow ? due + c.behind : due);
}

INSTANTIATE_TEST_SUITE_P(PictureDue, PictureLateness,
                         testing::Values(LatenessCase{"OnTime", 0.0, 0, false},
                                         LatenessCase{"LessThanHalfADuration", 0.019, 0, false},
                                         LatenessCase{"MoreThanHalfADuration", 0.021, 1, false},
                                         LatenessCase{"PastTheResyncThreshold", ResyncThreshold + 0.01, 1, true}),
                         [](const testing::TestParamInfo<LatenessCase>& tested) {
                             return std::string(tested.param.name);
                         });

struct SoundStartCase {
    const char* name;
    double sound;  // the sound's clock when the refresh looks, the first picture being at 0
    double offset;
    double nextDue;  // seconds from that look: the second picture is due then, not before
};

class FirstPictureWithTheSound : public testing::TestWithParam<SoundStartCase> {};

// The first picture's clock and the pace start where the sound is, and the next picture follows
// from there: a refresh that looked late (the sound already past the picture) catches up instead
// of leaving the sound ahead of the pictures for good.
TEST_P(FirstPictureWithTheSound, StartsThePaceWhereTheSoundIs)
{
    const SoundStartCase& c = GetParam();
    const double offset = firstPictureOffset(0.0, c.sound);
    EXPECT_NEAR(offset, c.offset, 1e-12);

    StartedTiming pictures;
    ASSERT_TRUE(pictures.show(0.0, Start));
    pictures.timing.frameTimer = Start + offset;  // as the refresh sets it once the sound is known
    if (c.nextDue > 0) {
        EXPECT_FALSE(pictures.show(Duration, Start + c.nextDue - 0.001));
    }
    EXPECT_TRUE(pictures.show(Duration, Start + std::max(c.nextDue, 0.0)));
    EXPECT_EQ(pictures.timing.lateCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    PictureDue, FirstPictureWithTheSound,
    testing::Values(SoundStartCase{"SoundYetToReachIt", -0.03, 0.03, 0.07},
                    SoundStartCase{"SoundAlreadyPastIt", 0.03, -0.03, 0.01},
                    SoundStartCase{"SoundFarBehind", -0.5, SoundAlignLimit, SoundAlignLimit + 0.04},
                    SoundStartCase{"SoundFarAhead", 0.5, -SoundAlignLimit, 0.0},
                    SoundStartCase{"SoundUnknown", std::nan(""), 0.0, 0.04}),
    [](const testing::TestParamInfo<SoundStartCase>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace movira
