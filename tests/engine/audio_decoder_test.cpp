#include "engine/audio/audio_decoder.h"
#include "engine/demux/input_opening.h"
#include "engine/sync/sync_state.h"
#include "tests/engine/watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace movira {
namespace {

// The generated three-second 1 kHz tone: MP3 at 44.1 kHz, mono. Each of its packets holds one
// MPEG-1 Layer III frame of 1152 samples; the decoder gives several frames for a packet that
// holds several, and times only the first of them.
constexpr const char* Song = "audio_only.mp3";
constexpr int SampleRate = 44100;
constexpr int SamplesPerFrame = 1152;
constexpr int DeviceFrameBytes = 2;  // 16-bit mono
// Half a sample: timestamps are exact sample counts, the decoder's times doubles.
constexpr double SameTime = 0.5 / SampleRate;

struct Decoded {
    double end;   // seconds: the time the decoder recorded for the end of the frame
    int samples;  // as handed to the device
};

// The audio decoder on a file opened as for playback, with its packets put into the audio queue
// by the test instead of the reader. A frame is asked for only when its packet is queued (the
// decoder waits for packets).
class AudioDecoding : public ::testing::Test {
protected:
    void SetUp() override
    {
        playback_ = PlaybackState::create();
        ASSERT_NE(playback_, nullptr);
        ASSERT_EQ(openInput(*playback_, std::string(MOVIRA_TEST_MEDIA_DIR) + "/" + Song, DisplayMode::Automatic), 1);
        sync_ = SyncState::create(*playback_, nullptr, nullptr);
        ASSERT_NE(sync_, nullptr);
        timeBase_ = playback_->audio.stream->time_base;
        readAllPackets();
        ASSERT_GT(packets_.size(), 60u);
        decoder_ = std::make_unique<AudioDecoder>(*playback_, *sync_,
                                                  AudioFormat{SampleRate, 1, AV_CH_LAYOUT_MONO, AV_SAMPLE_FMT_S16});
    }

    void TearDown() override
    {
        decoder_.reset();
        sync_.reset();
        PlaybackState::close(playback_);
    }

    void readAllPackets()
    {
        PacketPtr packet(av_packet_alloc());
        while (av_read_frame(playback_->input.get(), packet.get()) >= 0) {
            if (packet->stream_index == playback_->audioStreamIndex)
                packets_.emplace_back(av_packet_clone(packet.get()));
            av_packet_unref(packet.get());
        }
    }

    // Queues a copy of packets_[first, end): one packet per packet, or all of their payloads in one
    // packet with the timestamps of the first.
    enum class Joined { No, Yes };
    void queue(size_t first, size_t end, Joined joined = Joined::No)
    {
        if (joined == Joined::No) {
            for (size_t i = first; i < end; ++i) {
                PacketPtr copy(av_packet_clone(packets_[i].get()));
                ASSERT_EQ(playback_->audioQueue.put(copy.get()), 0);
            }
            return;
        }
        PacketPtr whole(av_packet_alloc());
        int size = 0;
        for (size_t i = first; i < end; ++i)
            size += packets_[i]->size;
        ASSERT_EQ(av_new_packet(whole.get(), size), 0);
        uint8_t* into = whole->data;
        for (size_t i = first; i < end; ++i) {
            std::copy_n(packets_[i]->data, packets_[i]->size, into);
            into += packets_[i]->size;
        }
        whole->pts = packets_[first]->pts;
        whole->dts = packets_[first]->dts;
        whole->duration = packets_[end - 1]->pts + packets_[end - 1]->duration - packets_[first]->pts;
        ASSERT_EQ(playback_->audioQueue.put(whole.get()), 0);
    }

    Decoded decodeFrame()
    {
        const int bytes = decoder_->decodeAudioFrame();
        EXPECT_GT(bytes, 0) << "no frame decoded";
        return {sync_->audioTime, bytes / DeviceFrameBytes};
    }

    // Seconds at the end of packet i, from the demuxer's timestamps.
    double packetEnd(size_t i) const { return (packets_[i]->pts + packets_[i]->duration) * av_q2d(timeBase_); }

    test::Watchdog watchdog_{std::chrono::seconds(20)};
    std::unique_ptr<PlaybackState> playback_;
    std::unique_ptr<SyncState> sync_;
    std::unique_ptr<AudioDecoder> decoder_;
    std::vector<PacketPtr> packets_;
    AVRational timeBase_{};
};

TEST_F(AudioDecoding, TimesAreContinuousAcrossPacketsWithSeveralFrames)
{
    // Packets 10-12 go as one packet whose second and third frames carry no timestamp.
    queue(0, 10);
    queue(10, 13, Joined::Yes);
    queue(13, 15);
    std::vector<Decoded> frames;
    for (int i = 0; i < 15; ++i)
        frames.push_back(decodeFrame());
    for (size_t i = 1; i < frames.size(); ++i) {
        ASSERT_FALSE(std::isnan(frames[i].end)) << "frame " << i << " is not timed";
        EXPECT_EQ(frames[i].samples, SamplesPerFrame) << "frame " << i;
        EXPECT_NEAR(frames[i].end - frames[i - 1].end, double(SamplesPerFrame) / SampleRate, SameTime)
            << "frame " << i << " does not follow the one before";
        EXPECT_NEAR(frames[i].end, packetEnd(i), SameTime) << "frame " << i;
    }
}

// A seek while a packet is half decoded: what the decoder still holds of the old position is
// dropped with it, and the times start again from the first packet of the new position.
TEST_F(AudioDecoding, TimesRestartAtTheNewPositionAfterAFlushMarker)
{
    queue(0, 10);
    queue(10, 13, Joined::Yes);
    for (int i = 0; i < 11; ++i)
        decodeFrame();
    ASSERT_NEAR(sync_->audioTime, packetEnd(10), SameTime);

    // Back to the start of the file, as a seek to 0 would.
    playback_->audioQueue.flush();
    ASSERT_EQ(playback_->audioQueue.putFlushMarker(), 0);
    queue(0, 4);
    for (size_t i = 0; i < 4; ++i) {
        const Decoded frame = decodeFrame();
        EXPECT_NEAR(frame.end, packetEnd(i), SameTime) << "frame " << i << " after the flush";
        EXPECT_EQ(sync_->audioTimeSerial, playback_->audioQueue.serial());
    }
}

// After a flush marker nothing tells the time of a packet without a timestamp: it is not timed
// as if it followed the frames played before the marker.
TEST_F(AudioDecoding, AnUntimedPacketAfterAFlushMarkerIsNotTimedFromTheOldPosition)
{
    queue(0, 10);
    for (int i = 0; i < 10; ++i)
        decodeFrame();
    ASSERT_EQ(playback_->audioQueue.putFlushMarker(), 0);
    PacketPtr untimed(av_packet_clone(packets_[0].get()));
    untimed->pts = untimed->dts = AV_NOPTS_VALUE;
    ASSERT_EQ(playback_->audioQueue.put(untimed.get()), 0);
    queue(1, 2);
    EXPECT_TRUE(std::isnan(decodeFrame().end));
    EXPECT_NEAR(decodeFrame().end, packetEnd(1), SameTime) << "the next timestamp is taken again";
}

// Packets queued before a flush marker belong to the position left behind: their frames never
// reach the device.
TEST_F(AudioDecoding, FramesOfAnOldSerialAreSkipped)
{
    queue(30, 40);
    const int oldSerial = playback_->audioQueue.serial();
    ASSERT_EQ(playback_->audioQueue.putFlushMarker(), 0);
    queue(0, 3);
    for (size_t i = 0; i < 3; ++i) {
        const Decoded frame = decodeFrame();
        EXPECT_NEAR(frame.end, packetEnd(i), SameTime) << "frame " << i << " of the new serial";
        EXPECT_NE(sync_->audioTimeSerial, oldSerial);
    }
}

}  // namespace
}  // namespace movira
