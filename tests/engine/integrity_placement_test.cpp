// The integrity pass on files made here from a generated one: the same pictures and sound,
// their timestamps moved to start late as captures do, and one picture given a run of zero bytes
// as a lost disk cluster leaves it. The pass is driven through its public interface only.
#include "engine/integrity/integrity_pass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ostream>
#include <string>

#include "engine/core/av_headers.h"
#include "tests/engine/media_fixtures.h"

namespace movira {
namespace {

constexpr double ZeroedPictureAt = 2.0;  // seconds from the file's start
constexpr int ZeroRunBytes = 6000;       // more than a lost cluster

struct Copy {
    double startSeconds;  // where the copy's timestamps start
    bool zeroRun;         // the first picture from ZeroedPictureAt on that is not a key frame gets one
};

// Remuxes h264_aac.mp4 into Matroska as `copy` says. Returns false when FFmpeg refused a step.
bool writeCopy(const std::string& path, const Copy& copy)
{
    const std::string source = std::string(MOVIRA_TEST_MEDIA_DIR) + "/h264_aac.mp4";
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, source.c_str(), nullptr, nullptr) < 0)
        return false;
    AVFormatContext* out = nullptr;
    bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
              avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) >= 0;
    for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(out, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) >= 0;
        if (ok)
            stream->codecpar->codec_tag = 0;
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    bool zeroed = false;
    while (ok && av_read_frame(in, packet) >= 0) {
        const AVStream* from = in->streams[packet->stream_index];
        const AVStream* to = out->streams[packet->stream_index];
        const bool picture = from->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        const double at = double(packet->pts) * av_q2d(from->time_base);
        if (copy.zeroRun && picture && !zeroed && at >= ZeroedPictureAt && !(packet->flags & AV_PKT_FLAG_KEY)) {
            const int size = packet->size;
            ok = av_packet_make_writable(packet) >= 0 && av_grow_packet(packet, ZeroRunBytes) >= 0;
            if (ok)
                std::memset(packet->data + size, 0, ZeroRunBytes);
            zeroed = true;
        }
        av_packet_rescale_ts(packet, from->time_base, to->time_base);
        const int64_t shift = av_rescale_q(std::llround(copy.startSeconds * AV_TIME_BASE), AV_TIME_BASE_Q,
                                           to->time_base);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += shift;
        packet->pos = -1;
        ok = ok && av_interleaved_write_frame(out, packet) >= 0;
        av_packet_unref(packet);
    }
    ok = ok && zeroed == copy.zeroRun && av_write_trailer(out) >= 0;
    av_packet_free(&packet);
    if (out)
        avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
    return ok;
}

struct PlacementCase {
    const char* name;
    Copy copy;
};

void PrintTo(const PlacementCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class IntegrityPlacement : public testing::TestWithParam<PlacementCase> {};

// The cheap pass decodes no picture but the key frames: only the zero run itself tells that the
// picture lost a cluster. What it marks lies at the picture's time counted from the file's own
// start, where the slider shows it, whenever the file's timestamps begin.
TEST_P(IntegrityPlacement, AZeroRunInAPictureIsDamageAtItsTimeFromTheFilesStart)
{
    const Copy& copy = GetParam().copy;
    test::ScratchFolder folder;
    const std::string path = folder.file("copy.mkv");
    ASSERT_TRUE(writeCopy(path, copy));
    const std::atomic<bool> stop{false};
    IntegrityPass pass(path, stop);
    ASSERT_TRUE(pass.isOpen());
    ASSERT_TRUE(pass.run(IntegrityPass::Depth::KeyFrames, [](int) { return true; }));
    const IntegrityFindings& findings = pass.findings();
    EXPECT_NEAR(findings.dataEnd, 5.0, 0.5) << "the data's end is counted from the file's start too";
    if (!copy.zeroRun) {
        EXPECT_TRUE(findings.damage.empty()) << "an intact copy was found damaged";
        return;
    }
    ASSERT_FALSE(findings.damage.empty()) << "the zero run was not taken for damage";
    for (const TimeRange& damage : findings.damage) {
        EXPECT_GE(damage.start, ZeroedPictureAt - 0.1) << "damage marked before the zeroed picture";
        EXPECT_LE(damage.start, ZeroedPictureAt + 0.5) << "damage marked after the zeroed picture";
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, IntegrityPlacement,
                         testing::Values(PlacementCase{"IntactLateStart", {7.0, false}},
                                         PlacementCase{"ZeroRunFromZero", {0.0, true}},
                                         PlacementCase{"ZeroRunInALateStart", {7.0, true}},
                                         PlacementCase{"ZeroRunOverAnHourIn", {3725.0, true}}),
                         [](const testing::TestParamInfo<PlacementCase>& tested) {
                             return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace movira
