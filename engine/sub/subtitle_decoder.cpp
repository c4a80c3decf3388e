/*
 * Turns queued subtitle packets into bitmaps ready for blending. The loop takes one packet at a
 * time and flushes the codec, decodes into the ring, or decodes and discards. A ring slot is
 * filled in place, with its times, serial and converted palette, before it is published, so room
 * has to be awaited before decoding starts.
 */
#include "engine/sub/subtitle_decoder.h"

#include "engine/core/av_handles.h"
#include "engine/core/cover_picture.h"
#include "engine/core/media_time.h"
#include "engine/core/playback_state.h"
#include "engine/sub/subtitle_blend.h"

namespace movira {
namespace {

bool showsMovingPictures(const PlaybackState& state)
{
    return state.video.stream && !isCoverPicture(state.video.stream);
}

double packetTime(const AVPacket& packet, AVRational timeBase)
{
    return packet.pts == AV_NOPTS_VALUE ? 0.0 : double(packet.pts) * av_q2d(timeBase);
}

void decodeAndDrop(AVCodecContext* codec, AVPacket* packet)
{
    AVSubtitle subtitle{};
    int got = 0;
    if (avcodec_decode_subtitle2(codec, &subtitle, &got, packet) >= 0 && got)
        avsubtitle_free(&subtitle);
}

// Decodes into the ring's write slot and publishes bitmap subtitles; anything else is freed.
void decodeIntoRing(const PlaybackState& state, SubtitleRing& ring, AVPacket* packet, int serial)
{
    SubtitleSlot& slot = ring.writeSlot();
    const double pts = packetTime(*packet, state.subtitle.stream->time_base);
    int got = 0;
    // Returning without publishing leaves the write slot to the next packet.
    if (avcodec_decode_subtitle2(state.subtitle.codec.get(), &slot.subtitle, &got, packet) < 0 || !got)
        return;
    // Format 0 is a bitmap subtitle in libavcodec; text formats have no palette image to blend.
    if (slot.subtitle.format != 0) {
        avsubtitle_free(&slot.subtitle);
        return;
    }
    // The decoder's own time, in microseconds, wins over the packet's, which is 0 when the packet
    // carries none.
    slot.pts = slot.subtitle.pts != AV_NOPTS_VALUE ? microsecondsToSeconds(slot.subtitle.pts) : pts;
    slot.serial = serial;
    convertSubtitlePalette(slot.subtitle);
    ring.publish();
}

}  // namespace

void runSubtitleDecoder(PlaybackState& state, SubtitleRing* ring)
{
    PacketFifo& queue = state.subtitleQueue;
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return;
    for (;;) {
        // An abort has to end this wait too, or a thread stopped during a pause would never reach
        // the get that makes it return.
        state.wake.wait([&] { return !state.paused || queue.isAborted(); });
        int serial = 0;
        if (queue.get(packet.get(), &serial) < 0)
            return;
        AVCodecContext* codec = state.subtitle.codec.get();
        if (isFlushMarker(*packet)) {
            // Clears what the codec still holds from packets before the marker, so that it does
            // not mix with those that follow.
            if (codec)
                avcodec_flush_buffers(codec);
            continue;
        }
        if (codec && ring && showsMovingPictures(state)) {
            if (!ring->waitForRoom(queue))
                return;
            decodeIntoRing(state, *ring, packet.get(), serial);
        } else if (codec) {
            decodeAndDrop(codec, packet.get());
        }
        av_packet_unref(packet.get());
    }
}

}  // namespace movira
