/*
 * Draws a bitmap for each cue, compresses it with the DVD subtitle encoder and appends it to the
 * stream as a packet timed by hand. One encoder serves the whole list and also carries the video
 * size that positions the bitmaps. A cue's index becomes the number drawn in its picture. The
 * first failure stops the loop, and the stream is described only when every cue has succeeded.
 */
#include "tools/test_media/subtitle_encoder.h"

#include <cstring>
#include <vector>

namespace movira::test_media {
namespace {

constexpr int BitmapWidth = 160;
constexpr int BitmapHeight = 24;
constexpr int PaletteColours = 4;
// Transparent, white, black and grey, as ARGB.
constexpr std::uint32_t Palette[PaletteColours] = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
// Generous room for one encoded subtitle: the bitmap is only 160 x 24 = 3840 bytes before
// compression.
constexpr int MaxSubtitleBytes = 64 * 1024;

// Owns everything an AVSubtitle points to.
class BitmapSubtitle {
public:
    BitmapSubtitle() = default;
    // A copy would share the same rectangles, and both destructors would free them.
    BitmapSubtitle(const BitmapSubtitle&) = delete;
    BitmapSubtitle& operator=(const BitmapSubtitle&) = delete;
    ~BitmapSubtitle() { avsubtitle_free(&subtitle_); }

    Status create(const SubtitleCue& cue, int number, int videoWidth, int videoHeight);
    const AVSubtitle& get() const { return subtitle_; }

private:
    void draw(AVSubtitleRect& rect, int number);

    AVSubtitle subtitle_{};
};

Status BitmapSubtitle::create(const SubtitleCue& cue, int number, int videoWidth, int videoHeight)
{
    // avsubtitle_free releases these blocks, so they must come from FFmpeg's allocator. Zeroed
    // memory lets it also clean up a subtitle that failed halfway.
    subtitle_.rects = static_cast<AVSubtitleRect**>(av_mallocz(sizeof(AVSubtitleRect*)));
    if (!subtitle_.rects)
        return Status::failure("cannot allocate a subtitle");
    subtitle_.rects[0] = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
    if (!subtitle_.rects[0])
        return Status::failure("cannot allocate a subtitle rectangle");
    // Raised only once the rectangle exists, because avsubtitle_free follows this many pointers.
    subtitle_.num_rects = 1;
    AVSubtitleRect& rect = *subtitle_.rects[0];
    rect.type = SUBTITLE_BITMAP;
    // Centred, with 8 rows free below: in a 320 x 240 video the bitmap sits at x = 80, y = 208.
    rect.x = (videoWidth - BitmapWidth) / 2;
    rect.y = videoHeight - BitmapHeight - 8;
    rect.w = BitmapWidth;
    rect.h = BitmapHeight;
    rect.nb_colors = PaletteColours;
    // One byte per pixel, each an index into the palette, so a row is as long as the bitmap is
    // wide.
    rect.linesize[0] = BitmapWidth;
    rect.data[0] = static_cast<std::uint8_t*>(av_malloc(BitmapWidth * BitmapHeight));
    // The palette is read as 256 entries by some consumers; keep the unused ones zero.
    rect.data[1] = static_cast<std::uint8_t*>(av_mallocz(256 * sizeof(std::uint32_t)));
    if (!rect.data[0] || !rect.data[1])
        return Status::failure("cannot allocate a subtitle bitmap");
    std::memcpy(rect.data[1], Palette, sizeof Palette);
    draw(rect, number);
    // The presentation time is in microseconds while the display times are milliseconds relative
    // to it: a cue from 1200 to 1500 gives 1200000, 0 and 300.
    subtitle_.pts = cue.startMs * 1000;
    subtitle_.start_display_time = 0;
    subtitle_.end_display_time = static_cast<std::uint32_t>(cue.endMs - cue.startMs);
    return {};
}

// A grey box with a black border and, inside, number + 1 white blocks, so the subtitles differ.
void BitmapSubtitle::draw(AVSubtitleRect& rect, int number)
{
    for (int y = 0; y < rect.h; ++y)
        for (int x = 0; x < rect.w; ++x) {
            bool border = x < 2 || y < 2 || x >= rect.w - 2 || y >= rect.h - 2;
            // Blocks repeat every 24 columns, 16 lit and 8 apart, but the first loses its left
            // half to the margin. Number 0 lights columns 8 to 15, and number 1 adds 24 to 39.
            // Seven blocks fit, so numbers from 6 upwards look the same.
            bool block = y >= 6 && y < rect.h - 6 && x >= 8 && x % 24 < 16 && x / 24 <= number;
            // The values are palette indices: 2 black, 1 white, 3 grey. The border is tested first
            // because the last block reaches into it.
            rect.data[0][y * rect.linesize[0] + x] = border ? 2 : block ? 1 : 3;
        }
}

Status openSubtitleEncoder(int videoWidth, int videoHeight, CodecContextPtr& encoder)
{
    auto configure = [=](AVCodecContext& context) {
        context.width = videoWidth;
        context.height = videoHeight;
        // Milliseconds, so cue times can be used as packet times unchanged.
        context.time_base = {1, 1000};
    };
    return openEncoder("dvdsub", configure, {}, encoder);
}

Status encodeCue(AVCodecContext& encoder, const SubtitleCue& cue, int number, EncodedStream& stream)
{
    BitmapSubtitle subtitle;
    Status status = subtitle.create(cue, number, encoder.width, encoder.height);
    if (!status.ok())
        return status;
    std::vector<std::uint8_t> buffer(MaxSubtitleBytes);
    int size = avcodec_encode_subtitle(&encoder, buffer.data(), MaxSubtitleBytes, &subtitle.get());
    // Zero bytes is not an FFmpeg error, but it would leave a cue without a subtitle, so it fails
    // as well.
    if (size <= 0)
        return size < 0 ? Status::fromAvError("encoding a subtitle", size)
                        : Status::failure("the subtitle encoder produced nothing");
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return Status::failure("cannot allocate a packet");
    status = checkAv(av_new_packet(packet.get(), size), "allocating a subtitle packet");
    if (!status.ok())
        return status;
    // The packet needs its own memory, as the buffer goes away on return.
    std::memcpy(packet->data, buffer.data(), static_cast<std::size_t>(size));
    // The encoder call returns only bytes, so timing comes from the cue. Subtitles are not
    // reordered, so both timestamps are equal.
    packet->pts = packet->dts = cue.startMs;
    packet->duration = cue.endMs - cue.startMs;
    packet->flags |= AV_PKT_FLAG_KEY;
    stream.packets.push_back(std::move(packet));
    return {};
}

}  // namespace

Status encodeSubtitles(std::span<const SubtitleCue> cues, int videoWidth, int videoHeight, EncodedStream& stream)
{
    CodecContextPtr encoder;
    Status status = openSubtitleEncoder(videoWidth, videoHeight, encoder);
    for (std::size_t index = 0; status.ok() && index < cues.size(); ++index)
        status = encodeCue(*encoder, cues[index], static_cast<int>(index), stream);
    if (status.ok())
        status = describeStream(*encoder, stream);
    return status;
}

}  // namespace movira::test_media
