#include "tests/engine/damage_truth.h"

#include "engine/core/av_headers.h"
#include "engine/core/media_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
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

}  // namespace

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
    TimeRange covered{1e9, -1e9};
    forEachPacket(original, [&](double start, double end, std::int64_t pos, int size) {
        if (pos < bytes.to && pos + size > bytes.from) {
            covered.start = std::min(covered.start, start);
            covered.end = std::max(covered.end, end);
        }
    });
    return covered;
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

}  // namespace movira::test
