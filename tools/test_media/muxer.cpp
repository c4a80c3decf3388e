/*
 * Muxes already encoded streams into one container file. The packets of all streams are gathered
 * into a single queue and sorted, the output is opened with its options and streams, then each
 * packet is cloned, retimed and written, and the trailer ends the file. The first failing step
 * returns its status, and the container handle releases whatever had been opened. The pending-file
 * variant runs the same path on a temporary name and renames it only after success.
 */
#include "tools/test_media/muxer.h"

#include <algorithm>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

#include "tools/test_media/pending_file.h"

namespace movira::test_media {
namespace {

// Borrows both the stream and the packet, so the encoded streams must outlive the queue.
struct QueuedPacket {
    int streamIndex;
    const EncodedStream* stream;
    const AVPacket* packet;
};

// A packet without a decoding timestamp is ordered by its presentation time instead.
std::int64_t decodingTime(const AVPacket& packet)
{
    return packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
}

// Attached pictures first (muxers expect them before any audio), then by decoding time.
std::vector<QueuedPacket> interleave(std::span<const EncodedStream* const> streams)
{
    std::vector<QueuedPacket> queue;
    for (std::size_t index = 0; index < streams.size(); ++index)
        for (const auto& packet : streams[index]->packets)
            queue.push_back({static_cast<int>(index), streams[index], packet.get()});
    auto before = [](const QueuedPacket& a, const QueuedPacket& b) {
        if (a.stream->attachedPicture != b.stream->attachedPicture)
            return a.stream->attachedPicture;
        // Compares across time bases: 25 in units of 1/25 s and 1000 in units of 1/1000 s are the
        // same moment.
        return av_compare_ts(decodingTime(*a.packet), a.stream->timeBase, decodingTime(*b.packet), b.stream->timeBase) <
               0;
    };
    // Stability matters: packets with equal times keep the order of their streams, and those of
    // one stream keep their encoded order.
    std::stable_sort(queue.begin(), queue.end(), before);
    return queue;
}

Status addStreams(AVFormatContext& container, std::span<const EncodedStream* const> streams)
{
    // Streams are added in span order, so a span index is also the container's stream index;
    // writePacket relies on that.
    for (const EncodedStream* encoded : streams) {
        AVStream* stream = avformat_new_stream(&container, nullptr);
        if (!stream)
            return Status::failure("cannot add a stream");
        Status status = checkAv(avcodec_parameters_copy(stream->codecpar, encoded->parameters.get()),
                                "copying codec parameters");
        if (!status.ok())
            return status;
        // Only a request: writing the header may replace it with a time base the format prefers.
        stream->time_base = encoded->timeBase;
        if (encoded->attachedPicture)
            stream->disposition |= AV_DISPOSITION_ATTACHED_PIC;
    }
    return {};
}

Status openOutput(const std::filesystem::path& path, const char* format, std::span<const EncodedStream* const> streams,
                  MuxerOptions options, OutputContextPtr& container)
{
    AVFormatContext* raw = nullptr;
    // The format is chosen by name, so a temporary path's ending has no say in it.
    Status status = checkAv(avformat_alloc_output_context2(&raw, nullptr, format, path.c_str()),
                            std::string("creating a ") + format + " container");
    if (!status.ok())
        return status;
    // Ownership passes to the handle here, so each later failure frees the context.
    container.reset(raw);
    // No random segment ids or writer versions: every run writes the same bytes.
    container->flags |= AVFMT_FLAG_BITEXACT;
    for (const auto& [key, value] : options) {
        // The container's own options (output_ts_offset) first, then the muxer's private ones.
        status = checkAv(av_opt_set(container.get(), key, value, AV_OPT_SEARCH_CHILDREN),
                         std::string("setting muxer option ") + key);
        if (!status.ok())
            return status;
    }
    status = addStreams(*container, streams);
    if (status.ok())
        status = checkAv(avio_open(&container->pb, path.c_str(), AVIO_FLAG_WRITE), "opening " + path.string());
    if (status.ok())
        status = checkAv(avformat_write_header(container.get(), nullptr), "writing the header of " + path.string());
    return status;
}

Status writePacket(AVFormatContext& container, const QueuedPacket& queued)
{
    // The source packet stays untouched, so the same encoded streams can be muxed into several
    // files.
    PacketPtr packet(av_packet_clone(queued.packet));
    if (!packet)
        return Status::failure("cannot copy a packet");
    AVStream* stream = container.streams[queued.streamIndex];
    packet->stream_index = queued.streamIndex;
    // Uses the time base settled by the header: 3 in units of 1/25 s becomes 120 in units of
    // 1/1000 s.
    av_packet_rescale_ts(packet.get(), queued.stream->timeBase, stream->time_base);
    return checkAv(av_interleaved_write_frame(&container, packet.get()), "writing a packet");
}

}  // namespace

Status muxStreams(const std::filesystem::path& path, const char* format, std::span<const EncodedStream* const> streams,
                  MuxerOptions options)
{
    OutputContextPtr container;
    Status status = openOutput(path, format, streams, options, container);
    if (!status.ok())
        return status;
    for (const QueuedPacket& queued : interleave(streams)) {
        status = writePacket(*container, queued);
        if (!status.ok())
            return status;
    }
    // Also flushes the packets the muxer still holds back for interleaving.
    return checkAv(av_write_trailer(container.get()), "finishing " + path.string());
}

Status writeContainer(const std::filesystem::path& path, const char* format,
                      std::span<const EncodedStream* const> streams, MuxerOptions options)
{
    PendingFile file(path);
    Status status = muxStreams(file.temporaryPath(), format, streams, options);
    // By now muxStreams has destroyed its container and so closed the file, which has to happen
    // before the rename.
    return status.ok() ? file.commit() : status;
}

}  // namespace movira::test_media
