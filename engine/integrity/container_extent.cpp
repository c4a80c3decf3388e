#include "engine/integrity/container_extent.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace movira {
namespace {

// MPEG-TS packets: plain, with a 4-byte time code before the sync byte (M2TS), with 16 parity bytes.
struct TransportPacking {
    std::int64_t size;
    std::int64_t syncOffset;
};
constexpr std::array<TransportPacking, 3> TransportPackings{{{188, 0}, {192, 4}, {204, 0}}};
constexpr std::uint8_t TransportSync = 0x47;

// Bytes after the end of a container that may be slack of the last cluster rather than lost data.
constexpr std::size_t SlackBytes = 4096;

// A damaged header can describe any number of boxes; past this many the walk gives up.
constexpr int MostTopLevelBoxes = 4096;

class FileBytes {
public:
    explicit FileBytes(const std::string& path) : in_(path, std::ios::binary | std::ios::ate)
    {
        size_ = in_ ? std::int64_t(in_.tellg()) : -1;
    }
    std::int64_t size() const { return size_; }
    // The `count` bytes at `offset`; fewer when the file ends first.
    std::vector<std::uint8_t> read(std::int64_t offset, std::size_t count)
    {
        std::vector<std::uint8_t> bytes(count);
        in_.clear();
        in_.seekg(offset);
        in_.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
        bytes.resize(std::size_t(std::max<std::streamsize>(0, in_.gcount())));
        return bytes;
    }

private:
    std::ifstream in_;
    std::int64_t size_ = -1;
};

std::uint32_t littleEndian32(const std::uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
}

std::uint64_t bigEndian(const std::uint8_t* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

ContainerExtent compare(std::int64_t claimedEnd, std::int64_t fileSize)
{
    return claimedEnd > fileSize ? ContainerExtent::Cut : ContainerExtent::Whole;
}

// A cut file ends inside a packet; an intact one with a whole packet. A recovered file may carry
// less than a lost cluster of slack after its last packet; more is a lost tail.
ContainerExtent transportExtent(FileBytes& file)
{
    for (const TransportPacking& packing : TransportPackings) {
        const std::int64_t size = packing.size;
        const std::int64_t from = std::max<std::int64_t>(0, file.size() - std::int64_t(SlackBytes) - 2 * size);
        const std::vector<std::uint8_t> tail = file.read(from, std::size_t(file.size() - from));
        // The last packet's sync byte, with the one before it a packet earlier: the packets' grid.
        for (std::int64_t at = std::int64_t(tail.size()) - 1; at >= size; --at) {
            if (tail[std::size_t(at)] != TransportSync || tail[std::size_t(at - size)] != TransportSync)
                continue;
            const std::int64_t packetEnd = from + at - packing.syncOffset + size;
            if (packetEnd > file.size())
                return ContainerExtent::Cut;
            return file.size() - packetEnd < std::int64_t(SlackBytes) ? ContainerExtent::Whole : ContainerExtent::Cut;
        }
    }
    return ContainerExtent::Cut;
}

// An EBML number: its first byte's leading zeros tell its length. False when it is malformed.
bool readElementNumber(const std::vector<std::uint8_t>& bytes, std::size_t& at, bool keepMarker, std::uint64_t& value)
{
    if (at >= bytes.size() || bytes[at] == 0)
        return false;
    int length = 1;
    while (!(bytes[at] & (0x80 >> (length - 1))))
        ++length;
    if (at + std::size_t(length) > bytes.size())
        return false;
    value = keepMarker ? bytes[at] : bytes[at] & (0xFF >> length);
    for (int i = 1; i < length; ++i)
        value = value << 8 | bytes[at + std::size_t(i)];
    at += std::size_t(length);
    return true;
}

// The EBML header, then the segment that holds everything else, with its size.
ContainerExtent matroskaExtent(FileBytes& file)
{
    constexpr std::uint64_t HeaderId = 0x1A45DFA3, SegmentId = 0x18538067;
    const std::vector<std::uint8_t> bytes = file.read(0, 256);
    std::size_t at = 0;
    std::uint64_t id = 0, size = 0;
    if (!readElementNumber(bytes, at, true, id) || id != HeaderId || !readElementNumber(bytes, at, false, size))
        return ContainerExtent::Unknown;
    at += std::size_t(size);
    if (!readElementNumber(bytes, at, true, id) || id != SegmentId)
        return ContainerExtent::Unknown;
    const std::size_t sizeStart = at;
    if (!readElementNumber(bytes, at, false, size))
        return ContainerExtent::Unknown;
    // All ones: a live recording's segment of unknown size.
    const std::size_t sizeLength = at - sizeStart;
    if (size == (std::uint64_t(1) << (7 * sizeLength)) - 1)
        return ContainerExtent::Unknown;
    return compare(std::int64_t(at) + std::int64_t(size), file.size());
}

bool isBoxType(const std::uint8_t* type)
{
    return std::all_of(type, type + 4, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// Top-level boxes follow one another, each starting with its size and a four-letter type. Bytes
// that do not make a box after the last one are slack.
ContainerExtent boxesExtent(FileBytes& file)
{
    std::int64_t at = 0;
    for (int box = 0; box < MostTopLevelBoxes && at < file.size(); ++box) {
        const std::vector<std::uint8_t> header = file.read(at, 16);
        if (header.size() < 8 || !isBoxType(header.data() + 4))
            return box > 0 ? ContainerExtent::Whole : ContainerExtent::Unknown;
        std::uint64_t size = bigEndian(header.data(), 4);
        if (size == 0)  // the last box, running to the end of the file
            return ContainerExtent::Whole;
        if (size == 1) {
            if (header.size() < 16)
                return ContainerExtent::Cut;
            size = bigEndian(header.data() + 8, 8);
        }
        if (size < 8 || size > std::uint64_t(INT64_MAX - at))
            return ContainerExtent::Unknown;
        at += std::int64_t(size);
    }
    return at >= file.size() ? compare(at, file.size()) : ContainerExtent::Unknown;
}

// Recorders that never finished the header leave a size of 0 or all ones.
bool isStatedSize(std::uint32_t size)
{
    return size != 0 && size != 0xFFFFFFFF;
}

// "RIFF", then the little-endian size of what follows.
ContainerExtent riffExtent(FileBytes& file)
{
    const std::vector<std::uint8_t> header = file.read(0, 8);
    if (header.size() < 8 || std::string(header.begin(), header.begin() + 4) != "RIFF")
        return ContainerExtent::Unknown;
    const std::uint32_t size = littleEndian32(header.data() + 4);
    if (!isStatedSize(size))
        return ContainerExtent::Unknown;
    return compare(8 + std::int64_t(size), file.size());
}

// The last page that starts within this many bytes of the end is looked at.
constexpr std::size_t LastPageSearch = 70 * 1024;

// A page: "OggS", version, flags, granule, serial, sequence, checksum, segment count, then the
// segments' lengths. The last page of a whole stream carries the end-of-stream flag; a cut file
// ends inside a page or lacks the flag.
ContainerExtent oggExtent(FileBytes& file)
{
    constexpr std::size_t PageHeader = 27, SegmentCountAt = 26;
    constexpr std::uint8_t EndOfStream = 0x04;
    const std::int64_t from = std::max<std::int64_t>(0, file.size() - std::int64_t(LastPageSearch));
    const std::vector<std::uint8_t> tail = file.read(from, LastPageSearch);
    // A file that ends in lost clusters holds all its bytes: whether its last page was whole cannot be read.
    if (tail.size() >= SlackBytes &&
        std::all_of(tail.end() - SlackBytes, tail.end(), [](std::uint8_t b) { return b == 0; }))
        return ContainerExtent::Unknown;
    const std::string capture = "OggS";
    for (std::size_t at = tail.size() >= PageHeader ? tail.size() - PageHeader + 1 : 0; at-- > 0;) {
        if (!std::equal(capture.begin(), capture.end(), tail.begin() + std::ptrdiff_t(at)) || tail[at + 4] != 0)
            continue;
        const std::size_t segments = tail[at + SegmentCountAt];
        std::int64_t pageEnd = from + std::int64_t(at + PageHeader + segments);
        if (at + PageHeader + segments > tail.size())
            return ContainerExtent::Cut;
        for (std::size_t i = 0; i < segments; ++i)
            pageEnd += tail[at + PageHeader + i];
        if (pageEnd > file.size())
            return ContainerExtent::Cut;
        // Lost clusters after the last page are no cut: the file holds all its bytes.
        if (file.size() - pageEnd >= std::int64_t(SlackBytes))
            return ContainerExtent::Unknown;
        return (tail[at + 5] & EndOfStream) ? ContainerExtent::Whole : ContainerExtent::Cut;
    }
    return ContainerExtent::Unknown;
}

// From the last pack header on, start codes follow one another: packets with their lengths, until
// the end code. A cut file ends inside a packet.
ContainerExtent programStreamExtent(FileBytes& file)
{
    constexpr std::uint8_t Pack = 0xBA, End = 0xB9, FirstStream = 0xBB;
    constexpr std::size_t Mpeg1Pack = 12, Mpeg2Pack = 14;
    const std::int64_t from = std::max<std::int64_t>(0, file.size() - std::int64_t(LastPageSearch));
    const std::vector<std::uint8_t> tail = file.read(from, LastPageSearch);
    auto startCode = [&](std::size_t at) {
        return at + 4 <= tail.size() && tail[at] == 0 && tail[at + 1] == 0 && tail[at + 2] == 1 ? int(tail[at + 3])
                                                                                                : -1;
    };
    std::size_t at = tail.size() >= 4 ? tail.size() - 4 + 1 : 0;
    while (at-- > 0 && startCode(at) != Pack) {
    }
    if (startCode(at) != Pack)
        return ContainerExtent::Unknown;
    const bool mpeg2 = at + 4 < tail.size() && (tail[at + 4] & 0xC0) == 0x40;
    if (mpeg2 && at + Mpeg2Pack > tail.size())
        return ContainerExtent::Cut;
    at += mpeg2 ? Mpeg2Pack + (tail[at + Mpeg2Pack - 1] & 0x07) : Mpeg1Pack;
    while (at < tail.size()) {
        const int code = startCode(at);
        if (code == End)
            return ContainerExtent::Whole;
        if (code < FirstStream)
            return at + 4 > tail.size() ? ContainerExtent::Cut : ContainerExtent::Unknown;
        if (at + 6 > tail.size())
            return ContainerExtent::Cut;
        at += 6 + (std::size_t(tail[at + 4]) << 8 | tail[at + 5]);
    }
    return at == tail.size() ? ContainerExtent::Whole : ContainerExtent::Cut;
}

// The header's file properties state the size of the whole file.
ContainerExtent asfExtent(FileBytes& file)
{
    constexpr std::uint8_t FileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    constexpr std::size_t HeaderSearch = 64 * 1024, FileSizeAt = 40;
    const std::vector<std::uint8_t> head = file.read(0, HeaderSearch);
    const auto found = std::search(head.begin(), head.end(), std::begin(FileProperties), std::end(FileProperties));
    const std::size_t at = std::size_t(found - head.begin());
    if (found == head.end() || at + FileSizeAt + 8 > head.size())
        return ContainerExtent::Unknown;
    std::uint64_t size = 0;
    for (int i = 7; i >= 0; --i)
        size = size << 8 | head[at + FileSizeAt + std::size_t(i)];
    // Live recordings leave it 0.
    if (size == 0 || size > std::uint64_t(INT64_MAX))
        return ContainerExtent::Unknown;
    return compare(std::int64_t(size), file.size());
}

}  // namespace

ContainerExtent containerExtent(const std::string& path, const std::string& formatName)
{
    FileBytes file(path);
    if (file.size() <= 0)
        return ContainerExtent::Unknown;
    if (formatName == "mpegts")
        return transportExtent(file);
    if (formatName == "matroska,webm")
        return matroskaExtent(file);
    if (formatName == "mov,mp4,m4a,3gp,3g2,mj2")
        return boxesExtent(file);
    if (formatName == "wav" || formatName == "avi")
        return riffExtent(file);
    if (formatName == "ogg")
        return oggExtent(file);
    if (formatName == "mpeg")
        return programStreamExtent(file);
    if (formatName == "asf")
        return asfExtent(file);
    return ContainerExtent::Unknown;
}

double waveStatedSeconds(const std::string& path)
{
    constexpr std::int64_t FirstChunk = 12, ChunkHeader = 8, ByteRateOffset = 8;
    constexpr int MostChunks = 64;
    FileBytes file(path);
    const std::vector<std::uint8_t> form = file.read(0, FirstChunk);
    if (form.size() < FirstChunk || std::string(form.begin(), form.begin() + 4) != "RIFF" ||
        std::string(form.begin() + 8, form.end()) != "WAVE")
        return 0;
    std::uint32_t byteRate = 0;
    std::int64_t at = FirstChunk;
    for (int chunk = 0; chunk < MostChunks; ++chunk) {
        const std::vector<std::uint8_t> header = file.read(at, ChunkHeader + ByteRateOffset + 4);
        if (header.size() < ChunkHeader)
            return 0;
        const std::string id(header.begin(), header.begin() + 4);
        const std::uint32_t size = littleEndian32(header.data() + 4);
        if (id == "fmt " && header.size() == ChunkHeader + ByteRateOffset + 4)
            byteRate = littleEndian32(header.data() + ChunkHeader + ByteRateOffset);
        if (id == "data")
            return byteRate > 0 && isStatedSize(size) ? double(size) / byteRate : 0;
        // Chunks are padded to an even length.
        at += ChunkHeader + std::int64_t(size) + (size & 1);
    }
    return 0;
}

double aviStatedSeconds(const std::string& path)
{
    // "RIFF", size, "AVI ", "LIST", size, "hdrl", "avih", size, then the frame interval in
    // microseconds and, four fields later, the frame count.
    constexpr std::size_t MainHeader = 32, IntervalAt = 32, FramesAt = 48;
    FileBytes file(path);
    const std::vector<std::uint8_t> header = file.read(0, FramesAt + 4);
    if (header.size() < FramesAt + 4 || std::string(header.begin(), header.begin() + 4) != "RIFF" ||
        std::string(header.begin() + 8, header.begin() + 12) != "AVI " ||
        std::string(header.begin() + 24, header.begin() + MainHeader - 4) != "avih")
        return 0;
    return double(littleEndian32(&header[IntervalAt])) * littleEndian32(&header[FramesAt]) / 1e6;
}

std::int64_t aviBytesLostBetween(const std::string& path, std::int64_t from, std::int64_t to)
{
    constexpr std::int64_t ChunkHeader = 8, ListHeader = 12;
    auto isChunkId = [](const std::uint8_t* id) {
        return std::all_of(id, id + 4, [](std::uint8_t c) { return std::isalnum(c) || c == ' '; });
    };
    // Streams stored apart are read back and forth across many chunks: past this many, the walk gives up.
    constexpr int MostChunks = 65536;
    FileBytes file(path);
    std::int64_t at = from;
    for (int walked = 0; at < to; ++walked) {
        if (walked == MostChunks)
            return 0;
        const std::vector<std::uint8_t> header = file.read(at, std::size_t(ListHeader));
        if (header.size() < std::size_t(ChunkHeader) || !isChunkId(header.data()))
            return to - at;
        const std::string id(header.begin(), header.begin() + 4);
        const std::uint32_t size = littleEndian32(header.data() + 4);
        // A list's chunks follow its header: the next part of the movie list ("RIFF" "AVIX"), or a
        // group of chunks ("LIST" "rec ").
        const bool list = id == "RIFF" || id == "LIST";
        if (list && (header.size() < std::size_t(ListHeader) || !isChunkId(header.data() + ChunkHeader)))
            return to - at;
        const std::int64_t next = list ? at + ListHeader : at + ChunkHeader + size + (size & 1);
        // A chunk that runs past where the next one read begins is no chunk: its header is lost data.
        if (next > to)
            return to - at;
        at = next;
    }
    return 0;
}

std::int64_t trailingZeroBytes(const std::string& path)
{
    constexpr std::int64_t Block = 64 * 1024;
    FileBytes file(path);
    std::int64_t end = file.size();
    while (end > 0) {
        const std::int64_t from = std::max<std::int64_t>(0, end - Block);
        const std::vector<std::uint8_t> bytes = file.read(from, std::size_t(end - from));
        const auto lastData = std::find_if(bytes.rbegin(), bytes.rend(), [](std::uint8_t byte) { return byte != 0; });
        end -= lastData - bytes.rbegin();
        if (lastData != bytes.rend() || bytes.empty())
            break;
    }
    return std::max<std::int64_t>(0, file.size()) - end;
}

std::int64_t leadingTagsLength(const std::string& path)
{
    constexpr std::size_t TagHeader = 10;
    constexpr std::uint8_t FooterFlag = 0x10;
    FileBytes file(path);
    std::int64_t at = 0;
    for (std::vector<std::uint8_t> header = file.read(at, TagHeader);
         header.size() == TagHeader && header[0] == 'I' && header[1] == 'D' && header[2] == '3';
         header = file.read(at, TagHeader)) {
        // Four bytes of seven bits each.
        const std::int64_t body = std::int64_t(header[6] & 0x7F) << 21 | std::int64_t(header[7] & 0x7F) << 14 |
                                  std::int64_t(header[8] & 0x7F) << 7 | std::int64_t(header[9] & 0x7F);
        at += std::int64_t(TagHeader) + body + ((header[5] & FooterFlag) ? std::int64_t(TagHeader) : 0);
    }
    return at;
}

std::int64_t zeroBytesFrom(const std::string& path, std::int64_t offset)
{
    constexpr std::size_t Block = 64 * 1024;
    FileBytes file(path);
    std::int64_t at = offset;
    for (std::vector<std::uint8_t> bytes = file.read(at, Block); !bytes.empty(); bytes = file.read(at, Block)) {
        const auto firstData = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte != 0; });
        at += firstData - bytes.begin();
        if (firstData != bytes.end())
            break;
    }
    return at - offset;
}

}  // namespace movira
