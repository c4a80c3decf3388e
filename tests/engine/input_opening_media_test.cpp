/*
 * Opens generated media through openInput and checks what ends up in the PlaybackState: the chosen
 * streams with their decoders and queues, the display mode and which clock leads. Where no fixed
 * answer is written down, a second opening of the same file is the yardstick: a probed context for
 * start and duration, a full read for the number of packets. Reading moves a demuxer forward for
 * good, so the full count is taken on a state of its own, closed before the tested one is opened.
 */
#include "engine/core/av_handles.h"
#include "engine/core/cover_picture.h"
#include "engine/demux/demuxer.h"
#include "engine/demux/input_opening.h"
#include "engine/sync/sync_state.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace movira {
namespace {

std::string mediaFile(const std::string& name)
{
    return std::string(MOVIRA_TEST_MEDIA_DIR) + "/" + name;
}

struct OpeningCase {
    const char* file;
    bool video;
    bool audio;
    bool subtitle;
    bool coverPicture;
    DisplayMode mode;
    SyncMaster master;
};

// GoogleTest finds this through the argument's namespace and names a failing case by its file
// instead of printing raw bytes.
void PrintTo(const OpeningCase& tested, std::ostream* out)
{
    *out << tested.file;
}

// GoogleTest takes only letters, digits and underscores in a case name, and each name once per
// suite. The extension stays in, so audio_only.mp3 and audio_only.wav become audio_only_mp3 and
// audio_only_wav.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& tested)
{
    std::string name = tested.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The chosen stream of one kind: of that kind, opened, demuxed and its queue started under serial 1
// holding the flush marker. A kind that is absent has no stream, no decoder and an aborted queue.
void expectStream(const PlaybackState& state, const StreamDecoder& decoder, int index, const PacketFifo& queue,
                  AVMediaType type, bool present)
{
    if (!present) {
        EXPECT_EQ(index, -1);
        EXPECT_EQ(decoder.stream, nullptr);
        EXPECT_TRUE(queue.isAborted());
        EXPECT_EQ(queue.packetCount(), 0);
        return;
    }
    // The index is used on the input's streams below, so a negative one has to end the check here.
    // The ASSERT leaves only this function; the caller goes on with the next kind of stream.
    ASSERT_GE(index, 0);
    ASSERT_NE(decoder.stream, nullptr);
    EXPECT_EQ(decoder.stream, state.input->streams[index]);
    EXPECT_EQ(decoder.stream->codecpar->codec_type, type);
    EXPECT_EQ(decoder.stream->discard, AVDISCARD_DEFAULT);
    ASSERT_NE(decoder.codec, nullptr);
    EXPECT_TRUE(avcodec_is_open(decoder.codec.get()));
    EXPECT_FALSE(queue.isAborted());
    EXPECT_EQ(queue.serial(), 1);
    EXPECT_EQ(queue.packetCount(), 1);
}

class OpeningMedia : public testing::TestWithParam<OpeningCase> {};

TEST_P(OpeningMedia, ChoosesTheStreamsAndTheDisplay)
{
    const OpeningCase& c = GetParam();
    auto state = PlaybackState::create();

    ASSERT_EQ(openInput(*state, mediaFile(c.file), DisplayMode::Automatic), 1);

    expectStream(*state, state->video, state->videoStreamIndex, state->videoQueue, AVMEDIA_TYPE_VIDEO, c.video);
    expectStream(*state, state->audio, state->audioStreamIndex, state->audioQueue, AVMEDIA_TYPE_AUDIO, c.audio);
    expectStream(*state, state->subtitle, state->subtitleStreamIndex, state->subtitleQueue, AVMEDIA_TYPE_SUBTITLE,
                 c.subtitle);
    if (c.video) {
        EXPECT_EQ(isCoverPicture(state->video.stream), c.coverPicture);
    }
    EXPECT_EQ(state->displayMode, c.mode);
    EXPECT_FALSE(state->realtime);
    auto sync = SyncState::create(*state, nullptr, nullptr);
    EXPECT_EQ(sync->masterType(), c.master);
    EXPECT_EQ(sync->reportPreference, c.mode);
    PlaybackState::close(state);
}

// The pictures lead where there is moving video, even without sound; the sound leads where there
// is no video or only a cover.
INSTANTIATE_TEST_SUITE_P(
    InputOpening, OpeningMedia,
    testing::Values(OpeningCase{"h264_aac.mp4", true, true, false, false, DisplayMode::Pictures, SyncMaster::Video},
                    OpeningCase{"video_audio_subs.mkv", true, true, true, false, DisplayMode::Pictures,
                                SyncMaster::Video},
                    OpeningCase{"audio_subs.mkv", false, true, true, false, DisplayMode::Waveform, SyncMaster::Audio},
                    OpeningCase{"audio_only.mp3", false, true, false, false, DisplayMode::Waveform, SyncMaster::Audio},
                    OpeningCase{"audio_only.wav", false, true, false, false, DisplayMode::Waveform, SyncMaster::Audio},
                    OpeningCase{"audio_cover.mp3", true, true, false, true, DisplayMode::Pictures, SyncMaster::Audio},
                    OpeningCase{"video_only.mp4", true, false, false, false, DisplayMode::Pictures, SyncMaster::Video},
                    OpeningCase{"size_change.ts", true, true, false, false, DisplayMode::Pictures, SyncMaster::Video}),
    caseName<OpeningCase>);

struct ProbingCase {
    const char* file;
    bool probed;  // the headers do not state everything, so opening decodes to learn the rest
};

void PrintTo(const ProbingCase& tested, std::ostream* out)
{
    *out << tested.file;
}

class ProbingOnlyWhereNeeded : public testing::TestWithParam<ProbingCase> {};

// The pixel format is what only probing's decoding tells: it shows whether the file was probed.
// Either way the start and duration are those that probing the file finds.
TEST_P(ProbingOnlyWhereNeeded, StartAndDurationAsProbingFindsThem)
{
    const ProbingCase& c = GetParam();
    const std::string path = mediaFile(c.file);
    // The reference is a separate context, so probing it cannot fill in anything in the state
    // under test.
    FormatContextPtr probed = openLocalFile(path, {});
    ASSERT_NE(probed, nullptr);
    ASSERT_GE(avformat_find_stream_info(probed.get(), nullptr), 0);
    auto state = PlaybackState::create();

    ASSERT_EQ(openInput(*state, path, DisplayMode::Automatic), 1);

    // Each case needs a file with video, since the pixel format checked next belongs to the video
    // stream.
    ASSERT_NE(state->video.stream, nullptr);
    EXPECT_EQ(state->video.stream->codecpar->format != AV_PIX_FMT_NONE, c.probed);
    // Compared exactly, in FFmpeg's own units; a value unknown to both counts as equal.
    EXPECT_EQ(state->input->start_time, probed->start_time);
    EXPECT_EQ(state->input->duration, probed->duration);
    PlaybackState::close(state);
}

INSTANTIATE_TEST_SUITE_P(InputOpening, ProbingOnlyWhereNeeded,
                         testing::Values(ProbingCase{"h264_aac.mp4", false}, ProbingCase{"video_only.mp4", false},
                                         ProbingCase{"one_fps.mp4", false}, ProbingCase{"long_clip.mp4", false},
                                         ProbingCase{"video_audio_subs.mkv", true}, ProbingCase{"size_change.ts", true},
                                         ProbingCase{"late_start.mpg", true}, ProbingCase{"raw.h264", true}),
                         caseName<ProbingCase>);

TEST(InputOpening, WaveformAskedForStaysForAFileWithVideo)
{
    auto state = PlaybackState::create();

    // With DisplayMode::Automatic the same file ends in Pictures, so Waveform can only come from
    // the request. The video stream is chosen all the same.
    ASSERT_EQ(openInput(*state, mediaFile("h264_aac.mp4"), DisplayMode::Waveform), 1);

    EXPECT_EQ(state->displayMode, DisplayMode::Waveform);
    EXPECT_GE(state->videoStreamIndex, 0);
}

TEST(InputOpening, TruncatedFileOpensAndReadsUpToWhereItEnds)
{
    auto state = PlaybackState::create();

    ASSERT_EQ(openInput(*state, mediaFile("truncated.mp4"), DisplayMode::Automatic), 1);
    EXPECT_GE(state->videoStreamIndex, 0);
    EXPECT_GE(state->audioStreamIndex, 0);

    PacketPtr packet(av_packet_alloc());
    int packets = 0;
    int result = 0;
    // The count keeps a demuxer that never ends from hanging the test: once 100000 packets are
    // counted the loop stops on a result of 0 or more, and the check for a negative result fails.
    // The packet is reused, so its data is released before the next read.
    while ((result = av_read_frame(state->input.get(), packet.get())) >= 0 && packets < 100000) {
        ++packets;
        av_packet_unref(packet.get());
    }
    EXPECT_GT(packets, 0);
    EXPECT_LT(result, 0) << "the end of what is there is reached";
    PlaybackState::close(state);
}

// The packets a played stream would queue; a cover picture's are dropped.
bool isQueued(const PlaybackState& state, const AVPacket& packet)
{
    // An absent kind has index -1, which no packet carries, so it needs no check of its own. For
    // audio_only.wav the video stream is null, and isCoverPicture is called with that.
    const int index = packet.stream_index;
    const bool cover = isCoverPicture(state.video.stream);
    return index == state.audioStreamIndex || index == state.subtitleStreamIndex ||
           (index == state.videoStreamIndex && !cover);
}

// Reads to the end, or to the first error, and leaves the demuxer there, so it gives a useful
// count only once per opened state.
int packetsLeftToRead(PlaybackState& state)
{
    PacketPtr packet(av_packet_alloc());
    int packets = 0;
    while (av_read_frame(state.input.get(), packet.get()) >= 0) {
        packets += isQueued(state, *packet) ? 1 : 0;
        av_packet_unref(packet.get());
    }
    return packets;
}

int queuedPackets(const PacketFifo& queue)
{
    // A started queue with one packet read holds 2 entries and gives 1. An aborted one has no
    // marker, so its 0 stays 0 and does not become -1.
    return queue.packetCount() - (queue.isAborted() ? 0 : 1);  // less the start's flush marker
}

struct FirstPacketsCase {
    const char* file;
    // False for audio_cover.mp3 too: its video stream is only a cover, whose packets are dropped,
    // so the sound's first packet is the one that counts.
    bool videoShown;  // else the sound
};

class FirstPackets : public testing::TestWithParam<FirstPacketsCase> {};

// Read ahead as the file opens: the shown stream's first packet is queued, and the reader goes
// on from there without losing or repeating a packet.
TEST_P(FirstPackets, AreQueuedAndTheReaderGoesOnAfterThem)
{
    const FirstPacketsCase& c = GetParam();
    auto untouched = PlaybackState::create();
    ASSERT_EQ(openInput(*untouched, mediaFile(c.file), DisplayMode::Automatic), 1);
    const int allPackets = packetsLeftToRead(*untouched);
    PlaybackState::close(untouched);

    auto state = PlaybackState::create();
    ASSERT_EQ(openInput(*state, mediaFile(c.file), DisplayMode::Automatic), 1);
    readFirstPackets(*state);

    EXPECT_EQ(queuedPackets(c.videoShown ? state->videoQueue : state->audioQueue), 1);
    // Packets of other kinds met before the shown stream's first one are queued too, so all three
    // queues count. If a file had 100 packets and 3 were read ahead, 97 would have to be left: a
    // lost packet makes the sum smaller, a repeated one larger.
    const int readAhead = queuedPackets(state->videoQueue) + queuedPackets(state->audioQueue) +
                          queuedPackets(state->subtitleQueue);
    EXPECT_EQ(readAhead + packetsLeftToRead(*state), allPackets);
    PlaybackState::close(state);
}

INSTANTIATE_TEST_SUITE_P(InputOpening, FirstPackets,
                         testing::Values(FirstPacketsCase{"h264_aac.mp4", true},
                                         FirstPacketsCase{"video_audio_subs.mkv", true},
                                         FirstPacketsCase{"audio_cover.mp3", false},
                                         FirstPacketsCase{"audio_only.wav", false}),
                         caseName<FirstPacketsCase>);

}  // namespace
}  // namespace movira
