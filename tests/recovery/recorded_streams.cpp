/*
 * Reads a whole recording through the engine's own opening code and reports what it holds: each
 * packet's place, size and checksum, plus what decoding gives. Packets of the best video and audio
 * streams are recorded, then sent to their decoders, whose output is collected after every packet
 * and once more when the decoders are drained at the end. One packet and one frame are reused
 * throughout, so each is unreferenced before its next use. Tests compare two such readings, which
 * is why the checksums depend only on content.
 */
#include "tests/recovery/recorded_streams.h"

#include "engine/core/av_handles.h"
#include "engine/demux/input_opening.h"

#include <fstream>
#include <iterator>

namespace movira::test {
namespace {

// Mixes in one byte at a time, modulo 2^64. Passing an earlier result as hash continues it, so two
// pieces hashed in turn give the same value as both in one call. With size 0 the hash comes back
// unchanged.
std::uint64_t checksum(const std::uint8_t* data, std::size_t size, std::uint64_t hash = 1469598103934665603ull)
{
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

// Expects three planes of 8-bit samples with colour at half size in both directions. Odd sizes
// round up: a picture 7 wide has colour rows of 4.
std::uint64_t pictureChecksum(const AVFrame& frame)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? frame.width : (frame.width + 1) / 2;
        const int height = plane == 0 ? frame.height : (frame.height + 1) / 2;
        // Goes row by row because linesize may be larger than the width, and the padding bytes are
        // not part of the picture.
        for (int row = 0; row < height; ++row)
            hash = checksum(frame.data[plane] + std::ptrdiff_t(row) * frame.linesize[plane], std::size_t(width), hash);
    }
    return hash;
}

// Returns null when there is no decoder for the codec or when it cannot be set up or opened.
CodecContextPtr openDecoder(const AVStream& stream)
{
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    CodecContextPtr codec(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!codec || avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0)
        return nullptr;
    // Tells the decoder the unit of the packets' timestamps. Like the thread count, it is set
    // before the decoder is opened.
    codec->pkt_timebase = stream.time_base;
    codec->thread_count = 1;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    return codec;
}

// Carried from frame to frame, so that a sign change between the last sample of one frame and the
// first of the next is counted too.
struct SoundCount {
    std::int64_t samples = 0;
    std::int64_t signChanges = 0;
    float last = 0;
};

// Looks at the first channel only: data[0] holds it alone in planar float, while interleaved
// 16-bit samples are stepped over by the channel count. In other formats the value stays 0, so
// samples are counted but no changes.
void countSignChanges(const AVFrame& frame, SoundCount& count)
{
    for (int i = 0; i < frame.nb_samples; ++i) {
        float value = 0;
        if (frame.format == AV_SAMPLE_FMT_FLTP)
            value = reinterpret_cast<const float*>(frame.data[0])[i];
        else if (frame.format == AV_SAMPLE_FMT_S16)
            value = reinterpret_cast<const std::int16_t*>(frame.data[0])[i * frame.ch_layout.nb_channels];
        // Zero samples neither count as a change nor replace the last sign: 0.5, 0, -0.5 is one
        // change, and 0.5, 0, 0.5 is none.
        if ((value > 0) != (count.last > 0) && value != 0)
            ++count.signChanges;
        if (value != 0)
            count.last = value;
        ++count.samples;
    }
}

}  // namespace

// When the file cannot be opened or its streams cannot be read, the result comes back empty with
// opened left false, so callers check that first.
RecordedStreams readRecording(const std::string& path, int checkedPictures)
{
    RecordedStreams recorded;
    FormatContextPtr input = openLocalFile(path, {});
    if (!input || avformat_find_stream_info(input.get(), nullptr) < 0)
        return recorded;
    recorded.opened = true;
    // A missing stream gives a negative index, which no packet's stream_index equals.
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    CodecContextPtr videoDecoder = video >= 0 ? openDecoder(*input->streams[video]) : nullptr;
    CodecContextPtr audioDecoder = audio >= 0 ? openDecoder(*input->streams[audio]) : nullptr;
    if (video >= 0)
        recorded.videoCodec = input->streams[video]->codecpar->codec_id;
    if (audio >= 0) {
        recorded.audioCodec = input->streams[audio]->codecpar->codec_id;
        recorded.sampleRate = input->streams[audio]->codecpar->sample_rate;
    }
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    SoundCount sound;
    std::int64_t lastPicture = AV_NOPTS_VALUE;
    auto receivePictures = [&] {
        // One packet may yield no picture or several, so this runs until the decoder has nothing
        // more to give.
        while (videoDecoder && avcodec_receive_frame(videoDecoder.get(), frame.get()) >= 0) {
            if (frame->decode_error_flags)
                ++recorded.pictureErrors;
            // Only the first checkedPictures are hashed, but all pictures are decoded and checked
            // for errors and order.
            if (int(recorded.pictureChecksums.size()) < checkedPictures)
                recorded.pictureChecksums.push_back(pictureChecksum(*frame));
            // Timestamps must rise strictly, so a repeated one also counts as out of order. The
            // first picture has nothing to be compared with.
            if (lastPicture != AV_NOPTS_VALUE && frame->best_effort_timestamp <= lastPicture)
                recorded.picturesInOrder = false;
            lastPicture = frame->best_effort_timestamp;
            ++recorded.decodedPictures;
            av_frame_unref(frame.get());
        }
    };
    auto receiveSound = [&] {
        while (audioDecoder && avcodec_receive_frame(audioDecoder.get(), frame.get()) >= 0) {
            countSignChanges(*frame, sound);
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // Taken before the packet is released. The position is the byte offset in the file, which
        // the lost index test uses to tell which packets survive a cut.
        RecordedPacket seen{packet->pos, packet->size, (packet->flags & AV_PKT_FLAG_KEY) != 0,
                            checksum(packet->data, std::size_t(packet->size))};
        if (packet->stream_index == video) {
            recorded.video.push_back(seen);
            avcodec_send_packet(videoDecoder.get(), packet.get());
            receivePictures();
        } else if (packet->stream_index == audio) {
            recorded.audio.push_back(seen);
            avcodec_send_packet(audioDecoder.get(), packet.get());
            receiveSound();
        }
        av_packet_unref(packet.get());
    }
    // A null packet marks the end of the stream and makes the decoder hand out the pictures it
    // still holds back for reordering.
    if (videoDecoder && avcodec_send_packet(videoDecoder.get(), nullptr) >= 0)
        receivePictures();
    if (audioDecoder && avcodec_send_packet(audioDecoder.get(), nullptr) >= 0)
        receiveSound();
    // Samples divided by the rate are the duration: 4000 changes in 96000 samples at 48000 Hz are
    // 2000 a second. The rate is the one the file declares, so a wrongly rebuilt rate shows up as
    // a wrong pitch.
    if (sound.samples > 0 && recorded.sampleRate > 0)
        recorded.signChangesPerSecond = double(sound.signChanges) * recorded.sampleRate / double(sound.samples);
    return recorded;
}

// Loads the whole file into memory and hashes every byte, so a change anywhere, even outside the
// streams, alters the result.
std::uint64_t fileChecksum(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return checksum(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace movira::test
