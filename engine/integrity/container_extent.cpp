#include "engine/integrity/container_extent.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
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
bool isStatedSize(std::uint32_t size) { return size != 0 && size != 0xFFFFFFFF; }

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
