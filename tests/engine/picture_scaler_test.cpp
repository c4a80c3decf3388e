/*
 * Scales a synthetic picture, dark on the left and light on the right with neutral chroma, to half
 * its size and checks the resulting luma, chroma and log output. Each case gives the source
 * format, its range tag and the luma expected afterwards. FFmpeg's log callback is swapped for a
 * counting one only around the scaling, since it is global to the process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include "engine/video/picture_scaler.h"

namespace movira {
namespace {

std::atomic<int> warningCount{0};

void countWarnings(void*, int level, const char*, va_list)
{
    // FFmpeg's level numbers fall as severity rises, so errors are counted along with warnings.
    if (level <= AV_LOG_WARNING)
        ++warningCount;
}

struct RangeCase {
    AVPixelFormat format;
    AVColorRange range;
    int sourceDark, sourceLight;  // luma of the left and the right half
    int dark, light;              // expected studio-range luma
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << av_get_pix_fmt_name(c.format) << " range " << c.range;
}

class ScalesAnyRange : public testing::TestWithParam<RangeCase> {};

// Decoded as full range (MJPEG, JPEG in MOV), a picture is brought to the overlay's studio range,
// and nothing is logged for it, however many pictures come.
TEST_P(ScalesAnyRange, ToStudioRangeSilently)
{
    const RangeCase& c = GetParam();
    AVFrame* frame = av_frame_alloc();
    frame->format = c.format;
    frame->width = 64;
    frame->height = 32;
    frame->color_range = c.range;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x)
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(x < 32 ? c.sourceDark : c.sourceLight);
        // 4:2:0 chroma has half the rows and columns, so each 32-byte chroma row is written twice,
        // once for each of its two luma rows; 128 is neutral.
        for (int plane : {1, 2})
            std::fill_n(frame->data[plane] + y / 2 * frame->linesize[plane], 32, 128);
    }
    std::vector<uint8_t> y(32 * 16), u(16 * 8), v(16 * 8);
    const PicturePlanes target{{y.data(), 32}, {u.data(), 16}, {v.data(), 16}};

    PictureScaler scaler;
    warningCount = 0;
    av_log_set_callback(countWarnings);
    // One scaler takes all five pictures, so a message repeated for each picture, or logged only
    // after the first, is counted too.
    for (int picture = 0; picture < 5; ++picture)
        EXPECT_TRUE(scaler.scale(*frame, target, 32, 16));
    av_log_set_callback(av_log_default_callback);
    av_frame_free(&frame);

    EXPECT_EQ(warningCount, 0);
    // Columns 2 and 29 lie well away from the dark-light edge at column 16, where the filter mixes
    // both halves. Full range maps as 16 + luma × 219 / 255, so 0 becomes 16 and 255 becomes 235.
    EXPECT_NEAR(y[8 * 32 + 2], c.dark, 1);
    EXPECT_NEAR(y[8 * 32 + 29], c.light, 1);
    EXPECT_NEAR(u[4 * 16 + 8], 128, 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, ScalesAnyRange,
                         testing::Values(RangeCase{AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED, 0, 255, 16, 235},
                                         RangeCase{AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_JPEG, 0, 255, 16, 235},
                                         RangeCase{AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, 0, 255, 16, 235},
                                         RangeCase{AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, 16, 235, 16, 235}));

}  // namespace
}  // namespace movira
