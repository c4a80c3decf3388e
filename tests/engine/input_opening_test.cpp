#include "engine/demux/input_opening.h"
#include "tests/engine/log_capture.h"
#include "tests/engine/media_fixtures.h"
#include "tests/engine/waiting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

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

// 64 KiB of noise that no demuxer recognises.
void writeNoise(const std::string& path)
{
    std::mt19937 generator(20260401);
    std::string bytes(64 * 1024, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    test::writeBytes(path, bytes);
}

struct FailedOpenCase {
    const char* name;
    const char* file;
    void (*make)(const std::string& path);  // null: the file does not exist
    // What the opening logs: nothing when no demuxer took the file, else why it cannot be played.
    std::vector<LoggedMessage> (*logged)(const std::string& path);
};

void PrintTo(const FailedOpenCase& tested, std::ostream* out)
{
    *out << tested.name;
}

std::vector<LoggedMessage> nothingLogged(const std::string&)
{
    return {};
}

class FailedOpening : public InputOpening, public testing::WithParamInterface<FailedOpenCase> {};

// A file that cannot be played leaves no audio or video stream chosen and their queues refusing
// packets.
TEST_P(FailedOpening, LeavesNothingOpen)
{
    const FailedOpenCase& c = GetParam();
    const std::string path = folder.file(c.file);
    if (c.make)
        c.make(path);
    test::LogCapture log;

    EXPECT_EQ(open(path), -1);

    EXPECT_EQ(log.taken(), c.logged(path));
    EXPECT_EQ(state->audio.stream, nullptr);
    EXPECT_EQ(state->video.stream, nullptr);
    EXPECT_TRUE(state->videoQueue.isAborted());
    EXPECT_TRUE(state->audioQueue.isAborted());
    PlaybackState::close(state);
}

INSTANTIATE_TEST_SUITE_P(
    InputOpening, FailedOpening,
    testing::Values(FailedOpenCase{"MissingFile", "no-such-file.mp4", nullptr, nothingLogged},
                    FailedOpenCase{"EmptyFile", "empty.mp4",
                                   [](const std::string& path) { test::writeBytes(path, ""); }, nothingLogged},
                    FailedOpenCase{"Noise", "random.bin", writeNoise, nothingLogged},
                    FailedOpenCase{"NeitherAudioNorVideo", "only subtitles.srt", test::writeSubRip,
                                   [](const std::string& path) {
                                       return std::vector<LoggedMessage>{{AV_LOG_FATAL, openFailure(path)}};
                                   }},
                    FailedOpenCase{"StreamWithoutADecoderCountsAsAbsent", "unknown-codec.wav",
                                   [](const std::string& path) { test::writeWav(path, 0x7e57); },
                                   [](const std::string& path) {
                                       return std::vector<LoggedMessage>{{AV_LOG_WARNING,
                                                                          "No codec could be found with id 0\n"},
                                                                         {AV_LOG_FATAL, openFailure(path)}};
                                   }}),
    [](const testing::TestParamInfo<FailedOpenCase>& tested) { return tested.param.name; });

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

// A local port that listens: TCP with a backlog, or UDP bound. The kernel picks a free one.
class LocalSocket {
public:
    explicit LocalSocket(int type) : socket_(::socket(AF_INET, type | SOCK_NONBLOCK, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        const bool bound = socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                           (type != SOCK_STREAM || ::listen(socket_, 4) == 0) &&
                           ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        EXPECT_TRUE(bound) << "cannot listen on the loopback interface";
        port_ = ntohs(address.sin_port);
    }
    ~LocalSocket() { release(); }
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;

    int port() const { return port_; }
    bool hasPendingConnection() const
    {
        const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_NONBLOCK);
        if (connection < 0)
            return false;
        ::close(connection);
        return true;
    }
    // Frees the port, so that an opening allowed to use it would take it and wait for data.
    void release()
    {
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = -1;
    }

private:
    int socket_;
    int port_ = 0;
};

// An address allowed through would connect to the listening port, or bind the free one and wait
// for data there; either way the opening would not end on its own.
TEST_F(InputOpening, NetworkAddressesAreNotOpened)
{
    LocalSocket server(SOCK_STREAM);
    LocalSocket freePort(SOCK_DGRAM);
    freePort.release();
    const std::string addresses[] = {"http://127.0.0.1:" + std::to_string(server.port()) + "/clip.mp4",
                                     "tcp://127.0.0.1:" + std::to_string(server.port()),
                                     "udp://127.0.0.1:" + std::to_string(freePort.port())};
    for (const std::string& address : addresses) {
        auto other = PlaybackState::create();
        test::Waiter<int> opening([&] { return openInput(*other, address, DisplayMode::Automatic); },
                                  [&] { other->abortRequest = true; });
        ASSERT_TRUE(opening.finishes()) << address << ": the opening waits on the network";
        EXPECT_EQ(opening.result(), -1) << address;
        EXPECT_FALSE(server.hasPendingConnection()) << address;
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
