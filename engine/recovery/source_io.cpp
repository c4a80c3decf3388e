/*
 * Lets FFmpeg demux a ByteSource through a custom AVIOContext. openFromSource builds a
 * SourceReader, whose static callbacks turn FFmpeg's read and seek requests into reads at a
 * tracked position. The reader must outlive the format context's use of it, so a successful open
 * moves its ownership into the context's opaque pointer, while a failed one destroys it on return.
 */
#include "engine/recovery/source_io.h"

#include <algorithm>

namespace movira {
namespace {

constexpr int IoBufferBytes = 64 * 1024;

// The source, the read position and the I/O context over them; released after the input.
class SourceReader final : public InputSource {
public:
    SourceReader(std::unique_ptr<ByteSource> source, AVIOInterruptCB interrupt)
        : source_(std::move(source)), interrupt_(interrupt)
    {
        // FFmpeg may free or replace this buffer, so it must come from av_malloc. If either
        // allocation fails, io_ stays null, which openFromSource checks.
        auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferBytes));
        if (!buffer)
            return;
        io_ = avio_alloc_context(buffer, IoBufferBytes, 0, this, read, nullptr, seek);
        if (!io_)
            av_free(buffer);
    }
    ~SourceReader() override
    {
        // avio_context_free leaves the buffer alone. It is freed through io_ because FFmpeg may
        // have swapped the one allocated above.
        if (io_)
            av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    // The I/O context holds this object's address, so it must not be copied.
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    AVIOContext* io() const { return io_; }

private:
    static int read(void* opaque, std::uint8_t* buffer, int size)
    {
        auto* self = static_cast<SourceReader*>(opaque);
        if (self->interrupt_.callback && self->interrupt_.callback(self->interrupt_.opaque))
            return AVERROR_EXIT;
        const std::size_t got = self->source_->read(self->position_, std::size_t(std::max(0, size)), buffer);
        if (got == 0)
            return AVERROR_EOF;
        self->position_ += std::int64_t(got);
        return int(got);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<SourceReader*>(opaque);
        const std::int64_t size = self->source_->size();
        // A size query must not move the position.
        if (whence & AVSEEK_SIZE)
            return size;
        const int origin = whence & ~AVSEEK_FORCE;
        const std::int64_t base = origin == SEEK_CUR ? self->position_ : origin == SEEK_END ? size : 0;
        // Comparing with size - base avoids overflow in base + offset. With size 1000 and position
        // 900, SEEK_CUR by 100 reaches the end, but 200 exceeds the remaining 100 and fails.
        if (offset > size - base || base + offset < 0)
            return AVERROR(EINVAL);
        self->position_ = base + offset;
        return self->position_;
    }

    std::unique_ptr<ByteSource> source_;
    AVIOInterruptCB interrupt_;
    AVIOContext* io_ = nullptr;
    std::int64_t position_ = 0;
};

}  // namespace

FormatContextPtr openFromSource(std::unique_ptr<ByteSource> source, const char* formatName, AVIOInterruptCB interrupt)
{
    auto reader = std::make_unique<SourceReader>(std::move(source), interrupt);
    const AVInputFormat* format = av_find_input_format(formatName);
    AVFormatContext* context = reader->io() && format ? avformat_alloc_context() : nullptr;
    if (!context)
        return nullptr;
    context->pb = reader->io();
    context->interrupt_callback = interrupt;
    // Nothing the data says may make the demuxer open anything else.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "", 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    // On failure avformat_open_input frees the context itself; the reader goes with `reader`.
    const int result = avformat_open_input(&context, "", format, &options);
    // FFmpeg leaves unconsumed entries here, whether or not opening succeeded.
    av_dict_free(&options);
    if (result < 0)
        return nullptr;
    context->opaque = reader.release();
    return FormatContextPtr(context);
}

}  // namespace movira
