/*
 * Works out what is damaged in a media file, as a truth for tests to compare with. One half
 * compares an original with its copy byte by byte and maps byte ranges to media time through the
 * original's packets. The other decodes a file from end to end: packets go through `send` and
 * `receiveAll`, which sort frames into clean and flagged times, and `collectGaps` turns those into
 * the stretches without clean frames. Decoder errors are also counted through FFmpeg's
 * process-wide log callback, so two full decodes must not run at once.
 */
#include "tests/engine/damage_truth.h"

#include "engine/core/av_headers.h"
#include "engine/core/media_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace movira::test {
namespace {

std::vector<char> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Calls `visit(start, end, pos, size)` for every packet of the file, in seconds from its start.
void forEachPacket(const std::string& path, const std::function<void(double, double, std::int64_t, int)>& visit)
{
    AVFormatContext* input = nullptr;
    ASSERT_EQ(avformat_open_input(&input, path.c_str(), nullptr, nullptr), 0) << path;
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    const double origin = input->start_time == AV_NOPTS_VALUE ? 0 : microsecondsToSeconds(input->start_time);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        const AVRational base = input->streams[packet->stream_index]->time_base;
        const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const double start = double(time) * av_q2d(base) - origin;
        const double end = start + double(packet->duration) * av_q2d(base);
        if (time != AV_NOPTS_VALUE && packet->pos >= 0)
            visit(start, end, packet->pos, packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
}

// Frames closer than this are back to back: timestamps are rounded to the container's time base,
// pictures are reordered, and encoders start some streams a few frames late (priming).
constexpr double TimestampSlack = 0.1;
// Timestamps rounded to a millisecond time base may place a frame this much before the end of the one before.
constexpr double RoundingSlack = 0.002;

// Errors the decoders under watch log. FFmpeg has one log callback for the whole process; the
// truth's decode runs while nothing else in the test decodes.
struct LoggedErrors {
    std::mutex mutex;
    std::vector<const void*> watched;
    std::atomic<int> count{0};
};
LoggedErrors& loggedErrors()
{
    static LoggedErrors instance;
    return instance;
}

// FFmpeg hands over the object that logs, which is compared by address with the watched decoders;
// the message then goes on to the default callback, so counting does not swallow it.
void countDecoderErrors(void* context, int level, const char* format, va_list arguments)
{
    LoggedErrors& errors = loggedErrors();
    // FFmpeg's levels fall as severity rises, so this takes errors and worse. Messages without an
    // object cannot be matched to a decoder.
    if (level <= AV_LOG_ERROR && context) {
        std::lock_guard lock(errors.mutex);
        if (std::find(errors.watched.begin(), errors.watched.end(), context) != errors.watched.end())
            ++errors.count;
    }
    av_log_default_callback(context, level, format, arguments);
}

// Owns the decoder but not the stream, which belongs to the open input. It is held by pointer, as
// a copy would free the decoder twice.
struct StreamDecode {
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    std::vector<TimeRange> clean;  // the clean frames' times
    // The times of frames decoded with an error report and of packets whose decoding failed.
    std::vector<TimeRange> flagged;

    ~StreamDecode() { avcodec_free_context(&codec); }
};

// The frame's length: its own, else its samples, else one picture at the stream's rate.
double frameSeconds(const StreamDecode& decode, const AVFrame* frame)
{
    if (frame->pkt_duration > 0)
        return double(frame->pkt_duration) * av_q2d(decode.stream->time_base);
    if (frame->nb_samples > 0 && frame->sample_rate > 0)
        return double(frame->nb_samples) / frame->sample_rate;
    const AVRational rate = decode.stream->avg_frame_rate.num > 0 ? decode.stream->avg_frame_rate
                                                                  : decode.stream->r_frame_rate;
    return rate.num > 0 ? av_q2d(av_inv_q(rate)) : 0;
}

// Returns false when the decoder reported an error of its own rather than in a frame.
bool receiveAll(StreamDecode& decode, AVFrame* frame, double origin, FullDecode& result)
{
    int received;
    while ((received = avcodec_receive_frame(decode.codec, frame)) >= 0) {
        const bool flagged = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
        result.errorReports += flagged ? 1 : 0;
        // A frame without a timestamp still counts in the error reports if flagged, but cannot be
        // placed in either list.
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
            const double start = double(frame->best_effort_timestamp) * av_q2d(decode.stream->time_base) - origin;
            (flagged ? decode.flagged : decode.clean).push_back({start, start + frameSeconds(decode, frame)});
        }
        av_frame_unref(frame);
    }
    // EAGAIN asks for another packet and EOF ends the draining; both are the normal way out of the
    // loop.
    if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) {
        ++result.errorReports;
        return false;
    }
    return true;
}

// A null packet starts draining the decoder; having no time, it adds no flagged range if that
// fails. `receiveAll` runs even when the packet was refused, because it comes first in the
// condition, so frames already decoded are still collected.
void send(StreamDecode& decode, const AVPacket* packet, AVFrame* frame, double origin, FullDecode& result)
{
    const int sent = avcodec_send_packet(decode.codec, packet);
    const bool failed = sent < 0 && sent != AVERROR_EOF;
    if (failed)
        ++result.errorReports;
    // A packet that fails decodes to nothing: its time is lost, however short.
    if (!receiveAll(decode, frame, origin, result) || failed) {
        const std::int64_t time = packet ? (packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts) : AV_NOPTS_VALUE;
        if (time != AV_NOPTS_VALUE) {
            const double start = double(time) * av_q2d(decode.stream->time_base) - origin;
            decode.flagged.push_back({start, start + double(packet->duration) * av_q2d(decode.stream->time_base)});
        }
    }
}

bool startsWithin(const std::vector<TimeRange>& frames, double from, double to)
{
    return std::any_of(frames.begin(), frames.end(),
                       [&](const TimeRange& frame) { return frame.start >= from && frame.start < to; });
}

// A stretch that no clean frame covers is a gap when it is longer than timestamps may stray, or
// when a frame decoded with an error report lies there, however short it is.
void collectGaps(StreamDecode& decode, FullDecode& result)
{
    // A stream without a single clean frame adds neither gaps nor an end, and leaves `decodes` as
    // other streams set it.
    if (decode.clean.empty())
        return;
    std::sort(decode.clean.begin(), decode.clean.end(),
              [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    // Time counts from 0, so a stream whose first clean frame starts at 3 seconds has a gap from 0
    // to 3. A first frame before 0 moves the start back to it.
    double covered = std::min(0.0, decode.clean.front().start);
    for (const TimeRange& frame : decode.clean) {
        // With 2.00 covered, a frame at 2.08 is within the slack and leaves no gap, unless a
        // flagged frame starts from 1.998 up to 2.08; a frame at 2.2 leaves one in either case.
        if (frame.start > covered + TimestampSlack ||
            (frame.start > covered && startsWithin(decode.flagged, covered - RoundingSlack, frame.start)))
            result.gaps.push_back({covered, frame.start});
        // Frames may overlap, so a short one inside a longer one must not pull the covered time
        // back.
        covered = std::max(covered, frame.end);
    }
    result.decodes = true;
    result.end = std::max(result.end, covered);
}

}  // namespace

// Gives one range from the first difference to just past the last, with equal bytes between
// included: differences at 10 and 50 give 10 to 51. An equal copy cut to 60 of 100 bytes gives 60
// to 100. Bytes a longer copy has beyond the original are not looked at.
ByteRange differingBytes(const std::string& original, const std::string& copy)
{
    const std::vector<char> intact = readAll(original);
    const std::vector<char> damaged = readAll(copy);
    const std::size_t common = std::min(intact.size(), damaged.size());
    ByteRange range;
    bool found = false;
    for (std::size_t i = 0; i < common; ++i) {
        if (intact[i] == damaged[i])
            continue;
        if (!found)
            range.from = std::int64_t(i);
        found = true;
        range.to = std::int64_t(i) + 1;
    }
    if (damaged.size() < intact.size()) {
        range.from = found ? range.from : std::int64_t(common);
        range.to = std::int64_t(intact.size());
    }
    return range;
}

TimeRange packetTimesIn(const std::string& original, ByteRange bytes)
{
    // Starts reversed, so that the first overlapping packet sets both ends and no packet leaves
    // start > end.
    TimeRange covered{1e9, -1e9};
    forEachPacket(original, [&](double start, double end, std::int64_t pos, int size) {
        // Both ranges exclude their end: a packet of 50 bytes at 100 touches a range from 149 but
        // not one from 150.
        if (pos < bytes.to && pos + size > bytes.from) {
            covered.start = std::min(covered.start, start);
            covered.end = std::max(covered.end, end);
        }
    });
    return covered;
}

ByteRange packetPositions(const std::string& original)
{
    ByteRange positions{INT64_MAX, 0};
    forEachPacket(original, [&](double, double, std::int64_t pos, int) {
        positions.from = std::min(positions.from, pos);
        positions.to = std::max(positions.to, pos);
    });
    return positions;
}

double dataEndBefore(const std::string& original, std::int64_t offset)
{
    double end = 0;
    forEachPacket(original, [&](double, double packetEnd, std::int64_t pos, int size) {
        if (pos + size <= offset)
            end = std::max(end, packetEnd);
    });
    return end;
}

FullDecode decodeFully(const std::string& path)
{
    FullDecode result;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0)
        return result;
    // Closes the input on each return below. The decoders in `decodes` are declared later and so
    // are freed before it.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closing(&input, avformat_close_input);
    if (avformat_find_stream_info(input, nullptr) < 0)
        return result;
    result.opened = true;
    result.guessedOtherFormat = input->probe_score <= AVPROBE_SCORE_RETRY &&
                                !(input->iformat->extensions && av_match_ext(path.c_str(), input->iformat->extensions));
    // Ogg states no duration: its demuxer reads one from the last page it finds.
    result.durationStated = input->duration_estimation_method == AVFMT_DURATION_FROM_STREAM &&
                            std::string(input->iformat->name) != "ogg";
    const double origin = input->start_time == AV_NOPTS_VALUE ? 0 : double(input->start_time) / AV_TIME_BASE;
    std::vector<std::unique_ptr<StreamDecode>> decodes(input->nb_streams);
    LoggedErrors& logged = loggedErrors();
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = input->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        const bool cover = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if ((type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) || cover || !decoder)
            continue;
        auto decode = std::make_unique<StreamDecode>();
        decode->stream = stream;
        decode->codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(decode->codec, stream->codecpar);
        decode->codec->pkt_timebase = stream->time_base;
        // Frame threads would log through contexts of their own, whose addresses are not watched.
        decode->codec->thread_count = 1;
        decode->codec->err_recognition = AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER;
        if (avcodec_open2(decode->codec, decoder, nullptr) < 0)
            continue;
        // Watched only once open, and the count is zeroed after this loop, so errors from setting
        // up are not counted.
        std::lock_guard lock(logged.mutex);
        logged.watched.push_back(decode->codec);
        decodes[i] = std::move(decode);
    }
    logged.count = 0;
    av_log_set_callback(countDecoderErrors);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(input, packet) >= 0) {
        if (StreamDecode* decode = decodes[std::size_t(packet->stream_index)].get()) {
            send(*decode, packet, frame, origin, result);
        }
        av_packet_unref(packet);
    }
    for (auto& decode : decodes) {
        if (!decode)
            continue;
        // Draining brings out the frames the decoder still holds back; the gaps can only be worked
        // out after them.
        send(*decode, nullptr, frame, origin, result);
        collectGaps(*decode, result);
    }
    av_log_set_callback(av_log_default_callback);
    result.errorReports += logged.count;
    {
        std::lock_guard lock(logged.mutex);
        // The decoders are freed on return, and a later object could be given the same address.
        logged.watched.clear();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return result;
}

// Joins the gaps of all streams with the time after the decode's end and counts overlaps once. For
// 10 seconds with an end at 9 and gaps 2 to 4 and 3 to 5, the loop adds 2, then 1, then 1, leaving
// 6.
double cleanSeconds(const FullDecode& decode, double duration)
{
    std::vector<TimeRange> lost = decode.gaps;
    lost.push_back({decode.end, duration});
    std::sort(lost.begin(), lost.end(), [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    double lostSeconds = 0, covered = 0;
    for (const TimeRange& range : lost) {
        const double from = std::max(covered, range.start), to = std::min(duration, range.end);
        lostSeconds += std::max(0.0, to - from);
        covered = std::max(covered, to);
    }
    return std::max(0.0, duration - lostSeconds);
}

}  // namespace movira::test
