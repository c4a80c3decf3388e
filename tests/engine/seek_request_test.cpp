#include "engine/player/seek_request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/av_headers.h"
#include "engine/core/playback_state.h"
#include "engine/demux/input_opening.h"
#include "engine/sync/sync_state.h"

namespace movira {
namespace {

constexpr double Microseconds = 1e6;

struct SkipCase {
    const char* name;
    const char* file;
    double from;      // seconds from the file's start
    bool clockKnown;  // the video clock shows `from`; else only the last target is known
    double delta;
    double expected;  // seconds from the file's start
};

void PrintTo(const SkipCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class Skip : public testing::TestWithParam<SkipCase> {};

// A skip starts from the master clock, or from the last requested target while no clock is known;
// a target before the input's start is raised to that start (late for captures that do not start
// at 0), one past the end is left for the seek to the last picture. The request is a time seek
// that carries the skip's size.
TEST_P(Skip, LandsInsideTheFileFromWhereItStarts)
{
    const SkipCase& c = GetParam();
    auto state = PlaybackState::create();
    ASSERT_EQ(openInput(*state, std::string(MOVIRA_TEST_MEDIA_DIR) + "/" + c.file, DisplayMode::Automatic), 1);
    auto sync = SyncState::create(*state, nullptr, nullptr);
    const int64_t start = state->input->start_time != AV_NOPTS_VALUE ? state->input->start_time : 0;
    const double startSeconds = static_cast<double>(start) / Microseconds;
    if (c.clockKnown) {
        sync->videoClock.set(startSeconds + c.from, state->videoQueue.serial());
        sync->videoClock.setPaused(true);
        ASSERT_NEAR(sync->masterClock(), startSeconds + c.from, 1e-9);
    } else {
        ASSERT_TRUE(std::isnan(sync->masterClock()));
        state->seekTarget = start + std::llround(c.from * Microseconds);
    }
    state->seekFlags = AVSEEK_FLAG_BYTE;

    seekRelative(*state, *sync, c.delta);

    ASSERT_TRUE(state->seekRequest);
    EXPECT_NEAR(static_cast<double>(state->seekTarget - start) / Microseconds, c.expected, 1e-5);
    EXPECT_EQ(state->seekOffset, std::llround(c.delta * Microseconds));
    EXPECT_EQ(state->seekFlags & AVSEEK_FLAG_BYTE, 0) << "a skip is a time seek";
    sync.reset();
    PlaybackState::close(state);
}

INSTANTIATE_TEST_SUITE_P(GeneratedMedia, Skip,
                         testing::Values(SkipCase{"BackPastTheStart", "h264_aac.mp4", 2.0, true, -30.0, 0.0},
                                         SkipCase{"BackPastALateStart", "late_start.ts", 2.0, true, -30.0, 0.0},
                                         SkipCase{"BackPastALateStartFromTheLastTarget", "late_start.ts", 1.0, false,
                                                  -30.0, 0.0},
                                         SkipCase{"BackInsideALateStart", "late_start.ts", 3.5, true, -2.0, 1.5},
                                         SkipCase{"ForwardFromTheLastTarget", "late_start.ts", 1.0, false, 2.0, 3.0},
                                         SkipCase{"ForwardPastTheEnd", "h264_aac.mp4", 2.0, true, 30.0, 32.0}),
                         [](const testing::TestParamInfo<SkipCase>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace movira
