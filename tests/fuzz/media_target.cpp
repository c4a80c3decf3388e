/*
 * Opens each input as a media file in memory and decodes the start of it with FFmpeg. A custom I/O
 * context reads and seeks in the input through two callbacks, and the demuxer is opened on top of
 * it. Packets then go to the decoder of their stream, and at the end the decoders are drained. The
 * memory file, the I/O context and the demuxer each use the one before, so they must be destroyed
 * in reverse order.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/av_handles.h"
#include "engine/core/playback_state.h"
#include "engine/demux/input_opening.h"
#include "tests/fuzz/fuzz_targets.h"

namespace movira::fuzz {
namespace {

// Enough packets to reach every stream's decoder, few enough to try many inputs a minute.
constexpr int PacketLimit = 100;
constexpr int IoBufferSize = 4096;

// The position stays between 0 and size; size itself is allowed and means the end.
struct MemoryFile {
    const std::uint8_t* data;
    std::int64_t size;
    std::int64_t position = 0;
};

int readMemory(void* opaque, std::uint8_t* buffer, int bufferSize)
{
    auto* file = static_cast<MemoryFile*>(opaque);
    const std::int64_t count = std::min<std::int64_t>(bufferSize, file->size - file->position);
    // FFmpeg expects AVERROR_EOF at the end of the data, not a count of 0.
    if (count <= 0)
        return AVERROR_EOF;
    std::memcpy(buffer, file->data + file->position, static_cast<std::size_t>(count));
    file->position += count;
    return static_cast<int>(count);
}

std::int64_t seekMemory(void* opaque, std::int64_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(opaque);
    // A question about the size, which must not move the position.
    if (whence & AVSEEK_SIZE)
        return file->size;
    const std::int64_t base = (whence & ~AVSEEK_FORCE) == SEEK_CUR   ? file->position
                              : (whence & ~AVSEEK_FORCE) == SEEK_END ? file->size
                                                                     : 0;
    // Comparing with the room left avoids the overflow that base + offset could have for a huge
    // offset. With size 100 and position 40, a relative seek by 60 lands on the end and one by 61
    // is refused.
    if (offset > file->size - base || base + offset < 0)
        return AVERROR(EINVAL);
    file->position = base + offset;
    return file->position;
}

struct IoContextFree {
    void operator()(AVIOContext* io) const
    {
        // avio_context_free does not free the buffer. It is taken from the context because FFmpeg
        // may have replaced the one first allocated.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextFree>;

// The context keeps the address of file, which must therefore outlive it. Returns null when an
// allocation fails.
IoContextPtr memoryIo(MemoryFile& file)
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
    if (!buffer)
        return nullptr;
    AVIOContext* io = avio_alloc_context(buffer, IoBufferSize, 0, &file, readMemory, nullptr, seekMemory);
    if (!io)
        av_free(buffer);
    return IoContextPtr(io);
}

// Opened with the player's protocol rules; the input reads through `io`, which must outlive it.
FormatContextPtr openFromMemory(AVIOContext* io)
{
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return nullptr;
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", LocalProtocols, 0);
    // On failure this call frees the context itself, so the error path below has nothing to
    // release. The custom I/O flag keeps FFmpeg from closing `io` along with the input.
    const int result = avformat_open_input(&context, "", nullptr, &options);
    av_dict_free(&options);
    return result < 0 ? nullptr : FormatContextPtr(context);
}

void receiveFrames(AVCodecContext* codec, AVFrame* frame)
{
    while (avcodec_receive_frame(codec, frame) >= 0)
        av_frame_unref(frame);
}

void decode(AVCodecContext* codec, const AVPacket* packet, AVFrame* frame)
{
    // Subtitles use FFmpeg's older call, which hands back its result directly; the null packet
    // that drains other decoders is skipped for them.
    if (codec->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        AVSubtitle subtitle;
        int gotSubtitle = 0;
        if (packet && avcodec_decode_subtitle2(codec, &subtitle, &gotSubtitle, const_cast<AVPacket*>(packet)) >= 0 &&
            gotSubtitle)
            avsubtitle_free(&subtitle);
        return;
    }
    // A refused packet is dropped, as the player's decoders drop it.
    avcodec_send_packet(codec, packet);
    // Taking out the ready frames after each packet makes room for the next one.
    receiveFrames(codec, frame);
}

}  // namespace

int mediaDecoding(const std::uint8_t* data, std::size_t size)
{
    // FFmpeg's complaints about broken input would slow every run and bury the fuzzer's report.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    MemoryFile file{data, static_cast<std::int64_t>(size)};
    IoContextPtr io = memoryIo(file);
    FormatContextPtr input = io ? openFromMemory(io.get()) : nullptr;
    if (!input || avformat_find_stream_info(input.get(), nullptr) < 0)
        return 0;
    std::vector<StreamDecoder> decoders(input->nb_streams);
    for (unsigned i = 0; i < input->nb_streams; ++i)
        openStreamDecoder(input.get(), static_cast<int>(i), decoders[i]);
    PacketPtr packet(av_packet_alloc());
    AVFrame* frame = av_frame_alloc();
    for (int count = 0; packet && frame && count < PacketLimit && av_read_frame(input.get(), packet.get()) >= 0;
         ++count) {
        // Some formats reveal new streams while being read, so an index may lie beyond the
        // decoders made above; such packets are skipped.
        const auto index = static_cast<std::size_t>(packet->stream_index);
        if (index < decoders.size() && decoders[index].codec)
            decode(decoders[index].codec.get(), packet.get(), frame);
        av_packet_unref(packet.get());
    }
    // A null packet tells a decoder that the input has ended, and it gives out the frames it was
    // still holding back.
    for (StreamDecoder& decoder : decoders)
        if (decoder.codec && frame)
            decode(decoder.codec.get(), nullptr, frame);
    av_frame_free(&frame);
    return 0;
}

}  // namespace movira::fuzz
