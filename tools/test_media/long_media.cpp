/*
 * Makes long files cheaply: a segment of 4.8 seconds is encoded once, and its packets are then
 * repeated with shifted timestamps until the wanted length is reached. The sound is first moved to
 * start at zero and trimmed to the segment's exact length, as any excess would overlap the next
 * copy. The same encoded segment serves both files, since writeLong works on clones.
 */
#include "tools/test_media/long_media.h"

#include <vector>

#include "tools/test_media/audio_encoder.h"
#include "tools/test_media/muxer.h"
#include "tools/test_media/video_encoder.h"

namespace movira::test_media {
namespace {

// 120 pictures at 25 per second and 225 AAC frames of 1024 samples at 48 kHz both last exactly
// this long, so the repeated streams stay together.
constexpr double SegmentSeconds = 4.8;
// Has to stay SegmentSeconds times the frame rate, 4.8 * 25, because the shift of the pictures is
// computed from this and that of the sound from the seconds.
constexpr int SegmentFrames = 120;
constexpr int SampleRate = 48000;

// Keeps the packets that start within the segment's length in the stream's time base.
void trimTo(EncodedStream& stream, std::int64_t length)
{
    // A packet starting exactly at the length goes too, as that is where the next copy's first
    // packet belongs.
    std::erase_if(stream.packets, [length](const PacketPtr& packet) { return packet->pts >= length; });
}

// `repeats` copies of the segment's packets one after the other.
Status repeat(EncodedStream& stream, std::int64_t length, int repeats)
{
    // The originals move aside to serve as the pattern while the stream is filled anew. Each copy
    // opens with the encoder's first picture, a key picture, so it can follow the end of the copy
    // before.
    std::vector<PacketPtr> segment = std::move(stream.packets);
    stream.packets.clear();
    for (int copy = 0; copy < repeats; ++copy) {
        for (const PacketPtr& packet : segment) {
            // A clone has timestamps of its own but shares the compressed data, so 125 copies
            // don't take 125 times the memory.
            PacketPtr clone(av_packet_clone(packet.get()));
            if (!clone)
                return Status::failure("cannot copy a packet");
            // With a length of 120 ticks, the packet at 5 comes out at 5, 125, 245 and so on.
            clone->pts += copy * length;
            clone->dts += copy * length;
            stream.packets.push_back(std::move(clone));
        }
    }
    return {};
}

}  // namespace

// Expects both segments to start at zero and to last SegmentSeconds; the shifts come from the
// constants, not from the packets.
Status writeLong(const std::filesystem::path& path, const EncodedStream& video, const EncodedStream& audio, int repeats)
{
    EncodedStream longVideo, longAudio;
    for (auto [from, to] : {std::pair{&video, &longVideo}, std::pair{&audio, &longAudio}}) {
        to->parameters.reset(avcodec_parameters_alloc());
        if (!to->parameters || avcodec_parameters_copy(to->parameters.get(), from->parameters.get()) < 0)
            return Status::failure("cannot copy codec parameters");
        to->timeBase = from->timeBase;
        for (const PacketPtr& packet : from->packets)
            to->packets.emplace_back(av_packet_clone(packet.get()));
    }
    // The length is converted into the stream's own time base, the unit in which its packets are
    // stamped.
    Status status = repeat(longVideo, av_rescale_q(SegmentFrames, {1, FramesPerSecond}, video.timeBase), repeats);
    if (status.ok())
        status = repeat(longAudio,
                        av_rescale_q(std::int64_t(SegmentSeconds * SampleRate), {1, SampleRate}, audio.timeBase),
                        repeats);
    const EncodedStream* streams[] = {&longVideo, &longAudio};
    return status.ok() ? writeContainer(path, "mp4", streams) : status;
}

Status encodeSegmentSound(EncodedStream& audio)
{
    // The extra tenth of a second makes sure that enough packets are left to fill the segment
    // after the cut.
    Status status = encodeTone({.sampleRate = SampleRate, .seconds = SegmentSeconds + 0.1}, audio);
    if (!status.ok())
        return status;
    // Must come before the trim, which measures from zero; an encoder's negative first timestamps
    // would otherwise let the sound run past the segment.
    startAtZero(audio);
    // 4.8 * 48000 = 230400 samples, which is 225 whole frames of 1024.
    trimTo(audio, av_rescale_q(std::int64_t(SegmentSeconds * SampleRate), {1, SampleRate}, audio.timeBase));
    return status;
}

Status makeLongMedia(const std::filesystem::path& folder)
{
    EncodedStream video, audio;
    Status status = encodeVideo({.width = 1920, .height = 1080, .frameCount = SegmentFrames}, video);
    if (status.ok())
        status = encodeSegmentSound(audio);
    if (!status.ok())
        return status;
    // 125 and 13 segments: 600 s and 62.4 s.
    status = writeLong(folder / "long_10min_1080p.mp4", video, audio, 125);
    return status.ok() ? writeLong(folder / "long_1min_1080p.mp4", video, audio, 13) : status;
}

}  // namespace movira::test_media
