#include "engine/input_opening.h"
#include "tests/engine/log_capture.h"
#include "tests/engine/media_fixtures.h"
#include "tests/engine/waiting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>

namespace movira {
namespace {

using test::LoggedMessage;

std::string openFailure(const std::string& path)
{
    return "Failed to open file '" + path + "' or configure filtergraph\n";
}

class InputOpening : public testing::Test {
protected:
    int open(const std::string& path, DisplayMode mode = DisplayMode::Automatic)
    {
        return openInput(*state, path, mode);
    }

    test::ScratchFolder folder;
    std::unique_ptr<PlaybackState> state = PlaybackState::create();
};

TEST_F(InputOpening, MissingFileFailsWithoutAMessage)
{
    test::LogCapture log;

    EXPECT_EQ(open(folder.file("no-such-file.mp4")), -1);

    EXPECT_TRUE(log.taken().empty());
    EXPECT_EQ(state->input, nullptr);
    PlaybackState::close(state);
}

TEST_F(InputOpening, FileWithNeitherAudioNorVideoNamesThePath)
{
    const std::string path = folder.file("only subtitles.srt");
    test::writeSubRip(path);
    test::LogCapture log;

    EXPECT_EQ(open(path), -1);

    const std::vector<LoggedMessage> expected{{AV_LOG_FATAL, openFailure(path)}};
    EXPECT_EQ(log.taken(), expected);
    PlaybackState::close(state);
}

TEST_F(InputOpening, StreamWithoutADecoderCountsAsAbsent)
{
    const std::string path = folder.file("unknown-codec.wav");
    test::writeWav(path, 0x7e57);
    test::LogCapture log;

    EXPECT_EQ(open(path), -1);

    const std::vector<LoggedMessage> expected{{AV_LOG_WARNING, "No codec could be found with id 0\n"},
                                              {AV_LOG_FATAL, openFailure(path)}};
    EXPECT_EQ(log.taken(), expected);
    EXPECT_EQ(state->audio.stream, nullptr);
    EXPECT_TRUE(state->audioQueue.isAborted());
    PlaybackState::close(state);
}

TEST_F(InputOpening, AudioFileOpensItsDecoderAndStartsItsQueue)
{
    const std::string path = folder.file("tone.wav");
    test::writeWav(path);

    ASSERT_EQ(open(path), 1);

    EXPECT_EQ(state->audioStreamIndex, 0);
    EXPECT_EQ(state->videoStreamIndex, -1);
    EXPECT_EQ(state->subtitleStreamIndex, -1);
    EXPECT_EQ(state->displayMode, DisplayMode::Waveform);
    ASSERT_NE(state->audio.codec, nullptr);
    EXPECT_TRUE(avcodec_is_open(state->audio.codec.get()));
    EXPECT_EQ(state->audio.stream->discard, AVDISCARD_DEFAULT);
    EXPECT_EQ(state->audioQueue.serial(), 1);
    EXPECT_EQ(state->audioQueue.packetCount(), 1) << "the flush marker";
    EXPECT_TRUE(state->videoQueue.isAborted());
    EXPECT_TRUE(state->subtitleQueue.isAborted());
    EXPECT_FALSE(state->realtime);
}

// A recovered file's name is only a name: whatever it looks like, the local file is what opens.
TEST_F(InputOpening, NameThatLooksLikeAProtocolOpensTheLocalFile)
{
    test::writeWav(folder.file("cache:tone.wav"));
    test::writeWav(folder.file("tone.wav"), 0x7e57);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());

    const int result = open("cache:tone.wav");

    std::filesystem::current_path(previous);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(state->audioStreamIndex, 0);
}

TEST_F(InputOpening, NetworkAddressesAreNotOpened)
{
    for (const char* address : {"http://127.0.0.1:9/clip.mp4", "udp://127.0.0.1:9"}) {
        auto other = PlaybackState::create();
        // Listening on a socket would wait for data forever: the abort request ends it.
        test::Waiter<int> opening([&] { return openInput(*other, address, DisplayMode::Automatic); },
                                  [&] { other->abortRequest = true; });
        ASSERT_TRUE(opening.finishes()) << address;
        EXPECT_EQ(opening.result(), -1) << address;
    }
}

TEST_F(InputOpening, AbortRequestStopsTheOpening)
{
    const std::string path = folder.file("tone.wav");
    test::writeWav(path);
    state->abortRequest = true;

    EXPECT_EQ(open(path), -1);
}

struct RealtimeCase {
    const char* name;
    const char* format;
    const char* url;
    bool hasIo;
    bool realtime;
};

void PrintTo(const RealtimeCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class RealtimeInput : public testing::TestWithParam<RealtimeCase> {};

TEST_P(RealtimeInput, IsRecognisedByFormatOrAddress)
{
    const RealtimeCase& c = GetParam();
    FormatContextPtr input(avformat_alloc_context());
    input->iformat = av_find_input_format(c.format);
    ASSERT_NE(input->iformat, nullptr) << c.format;
    input->url = av_strdup(c.url);
    unsigned char* buffer = static_cast<unsigned char*>(av_malloc(4096));
    AVIOContext* io = c.hasIo ? avio_alloc_context(buffer, 4096, 0, nullptr, nullptr, nullptr, nullptr) : nullptr;
    if (!io)
        av_free(buffer);
    input->pb = io;

    EXPECT_EQ(isRealtimeInput(input.get()), c.realtime);

    input->pb = nullptr;
    input->iformat = nullptr;
    if (io)
        av_free(io->buffer);
    avio_context_free(&io);
}

INSTANTIATE_TEST_SUITE_P(
    InputOpening, RealtimeInput,
    testing::Values(RealtimeCase{"RtpFormat", "rtp", "x", true, true},
                    RealtimeCase{"RtspFormat", "rtsp", "x", true, true},
                    RealtimeCase{"SdpFormat", "sdp", "x", false, true},
                    RealtimeCase{"UdpAddress", "mpegts", "udp://239.0.0.1:1234", true, true},
                    RealtimeCase{"RtpAddress", "mpegts", "rtp://239.0.0.1:1234", true, true},
                    RealtimeCase{"UdpAddressWithoutIo", "mpegts", "udp://239.0.0.1:1234", false, false},
                    RealtimeCase{"LocalFile", "mpegts", "file:/tmp/a.ts", true, false},
                    RealtimeCase{"UpperCaseScheme", "mpegts", "UDP://239.0.0.1:1234", true, false}),
    [](const testing::TestParamInfo<RealtimeCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace movira
