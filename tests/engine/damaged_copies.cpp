/*
 * Writes copies of media files with a chosen kind of damage and tells what the damage hits.
 * `damagedBytes` turns the damage and the file size into a byte range, and `writeDamagedCopy`
 * works on that same range, so a test can hand it to `packetTimesIn` and learn which media time of
 * the intact original was hit.
 */
#include "tests/engine/damaged_copies.h"

#include "engine/av_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace movira::test {
namespace {

constexpr std::int64_t HeadBytes = 4096;
constexpr std::int64_t BytesBetweenFlips = 3000;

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
    const double origin = input->start_time == AV_NOPTS_VALUE ? 0 : double(input->start_time) / AV_TIME_BASE;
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

// For 10,000 bytes the half cut gives 5000 to 10,000, the bit flips 1000 to 10,000 and the zeroed
// head 0 to 4096. The ends of the hole and the head are held to the file size, which a short file
// would otherwise overrun.
ByteRange damagedBytes(Damage damage, std::int64_t size)
{
    switch (damage) {
    case Damage::Intact:
        return {};
    case Damage::CutInHalf:
        return {size / 2, size};
    case Damage::HoleAt30Percent:
        return {size * 3 / 10, std::min(size, size * 3 / 10 + HoleBytes)};
    case Damage::BitFlipsFrom10:
        return {size / 10, size};
    case Damage::HeadZeroed:
        return {0, std::min(size, HeadBytes)};
    }
    return {};
}

void writeDamagedCopy(const std::string& original, const std::string& copy, Damage damage)
{
    std::vector<char> bytes = readAll(original);
    ASSERT_FALSE(bytes.empty()) << original;
    const ByteRange range = damagedBytes(damage, std::int64_t(bytes.size()));
    switch (damage) {
    case Damage::Intact:
        break;
    case Damage::CutInHalf:
        bytes.resize(std::size_t(range.from));
        break;
    case Damage::HoleAt30Percent:
    case Damage::HeadZeroed:
        // Zeroing in place keeps the length, so what follows stays where it was.
        std::fill(bytes.begin() + range.from, bytes.begin() + range.to, 0);
        break;
    case Damage::BitFlipsFrom10:
        // Inverting a bit always changes the byte. In 10,000 bytes the flips land at 1000, 4000
        // and 7000.
        for (std::int64_t at = range.from; at < range.to; at += BytesBetweenFlips)
            bytes[std::size_t(at)] = char(bytes[std::size_t(at)] ^ (1 << (at % 8)));
        break;
    }
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << copy;
}

TimeRange packetTimesIn(const std::string& original, ByteRange bytes)
{
    // Starts reversed, so a range that no packet touches comes back with start > end.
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
        // A packet that reaches over `offset` does not count: 50 bytes at 100 end at 150 and need
        // an offset of 150 or more.
        if (pos + size <= offset)
            end = std::max(end, packetEnd);
    });
    return end;
}

}  // namespace movira::test
