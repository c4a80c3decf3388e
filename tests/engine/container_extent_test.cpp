/*
 * Builds small media files byte by byte and checks what the integrity code reads from their
 * structure: whether a file ends where its container says, how long a WAVE file states it lasts,
 * how many bytes are lost between two AVI chunks and how long the leading ID3 tags are. The byte
 * builders are joined with `+` into a whole file, which is written to a scratch folder and handed
 * over by path. Headers can state sizes other than the content really added, which is how cut or
 * unfinished files are made.
 */
#include "engine/integrity/container_extent.h"
#include "tests/engine/media_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace movira {
namespace {

using Bytes = std::vector<unsigned char>;

// Takes `a` by value, so a chain of `+` appends to its own temporary and leaves named operands
// such as `first` unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes filler(std::size_t count)
{
    return Bytes(count, 0x55);
}

Bytes firstBytes(Bytes bytes, std::size_t count)
{
    bytes.resize(count);
    return bytes;
}

// The size is big-endian and counts the 8 bytes of size and type, so box(24, "ftyp") is a header
// and 16 bytes of filler. Sizes under 8 add no filler rather than wrapping round below zero.
Bytes box(std::uint32_t size, const char* type)
{
    return Bytes{Bytes::value_type(size >> 24), Bytes::value_type(size >> 16), Bytes::value_type(size >> 8),
                 Bytes::value_type(size),       Bytes::value_type(type[0]),    Bytes::value_type(type[1]),
                 Bytes::value_type(type[2]),    Bytes::value_type(type[3])} +
           filler(size > 8 ? size - 8 : 0);
}

// An EBML header of 4 bytes of content, then a segment whose size field says `segmentSize`.
Bytes matroska(Bytes segmentSize, std::size_t contentBytes)
{
    return Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x84} + filler(4) + Bytes{0x18, 0x53, 0x80, 0x67} + segmentSize +
           filler(contentBytes);
}

// The little-endian size counts what follows the first 8 bytes: riff(40, 40) ends with the file at
// byte 48, while riff(4000, 40) promises 3960 bytes more than there are.
Bytes riff(std::uint32_t size, std::size_t contentBytes)
{
    return Bytes{'R',
                 'I',
                 'F',
                 'F',
                 Bytes::value_type(size),
                 Bytes::value_type(size >> 8),
                 Bytes::value_type(size >> 16),
                 Bytes::value_type(size >> 24)} +
           filler(contentBytes);
}

// `syncOffset` must lie inside the packet. Packets of 192 bytes carry 4 bytes before the sync
// byte, hence the offset 4 used with them.
Bytes transportPackets(std::size_t packetSize, std::size_t syncOffset, std::size_t count)
{
    Bytes packet = filler(packetSize);
    packet[syncOffset] = 0x47;
    Bytes all;
    for (std::size_t i = 0; i < count; ++i)
        all = all + packet;
    return all;
}

// An Ogg page of one 10-byte segment; `flags` 4 marks the end of its stream.
Bytes oggPage(unsigned char flags)
{
    return Bytes{'O', 'g', 'g', 'S', 0, flags} + Bytes(20, 1) + Bytes{1, 10} + filler(10);
}

struct ExtentCase {
    const char* name;
    const char* format;
    Bytes bytes;
    ContainerExtent expected;
};

class Extent : public testing::TestWithParam<ExtentCase> {};

TEST_P(Extent, OfTheFileAgainstItsStructure)
{
    test::ScratchFolder scratch;
    const std::string path = scratch.file("file");
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before it is measured.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(GetParam().bytes.data()), std::streamsize(GetParam().bytes.size()));
    EXPECT_EQ(containerExtent(path, GetParam().format), GetParam().expected);
}

const char* const Mp4 = "mov,mp4,m4a,3gp,3g2,mj2";
const char* const Matroska = "matroska,webm";
// A size field of 1 means that a 64-bit size follows the type: 116 is the 16-byte header plus 100
// bytes of content.
const Bytes LargeMdat = Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 116} + filler(100);

// Some cases differ only in where a verdict changes. After 30 transport packets (5640 bytes), 1000
// zero bytes still count as slack but 5000 as a lost tail. The segment sizes 0x40 0x64 and 0x40
// 0xC8 are two-byte EBML numbers, 100 and 200, against 100 bytes of content; 0xFF is the reserved
// value for an unknown size.
INSTANTIATE_TEST_SUITE_P(
    Cases, Extent,
    testing::Values(
        ExtentCase{"BoxesEndWithTheFile", Mp4, box(24, "ftyp") + box(300, "mdat") + box(64, "moov"),
                   ContainerExtent::Whole},
        ExtentCase{"LastBoxCut", Mp4, box(24, "ftyp") + box(300, "mdat") + firstBytes(box(64, "moov"), 40),
                   ContainerExtent::Cut},
        ExtentCase{"LargeSizeBox", Mp4, box(24, "ftyp") + LargeMdat, ContainerExtent::Whole},
        ExtentCase{"BoxToTheEnd", Mp4, box(24, "ftyp") + Bytes{0, 0, 0, 0, 'm', 'd', 'a', 't'} + filler(50),
                   ContainerExtent::Whole},
        ExtentCase{"SlackAfterTheBoxes", Mp4, box(24, "ftyp") + box(64, "moov") + Bytes(100, 0xEE),
                   ContainerExtent::Whole},
        ExtentCase{"GarbageBoxSize", Mp4, box(24, "ftyp") + Bytes{0, 0, 0, 3, 'x', 'x', 'x', 'x'} + filler(50),
                   ContainerExtent::Unknown},
        ExtentCase{"SegmentEndsWithTheFile", Matroska, matroska({0x40, 0x64}, 100), ContainerExtent::Whole},
        ExtentCase{"SegmentGoesOnPastTheFile", Matroska, matroska({0x40, 0xC8}, 100), ContainerExtent::Cut},
        ExtentCase{"SegmentOfUnknownSize", Matroska, matroska({0xFF}, 100), ContainerExtent::Unknown},
        ExtentCase{"RiffEndsWithTheFile", "wav", riff(40, 40), ContainerExtent::Whole},
        ExtentCase{"RiffCut", "wav", riff(4000, 40), ContainerExtent::Cut},
        ExtentCase{"RiffNeverFinished", "wav", riff(0, 40), ContainerExtent::Unknown},
        ExtentCase{"WholeTransportPackets", "mpegts", transportPackets(188, 0, 5), ContainerExtent::Whole},
        ExtentCase{"WholeTimeCodedPackets", "mpegts", transportPackets(192, 4, 5), ContainerExtent::Whole},
        ExtentCase{"TransportCutInsideAPacket", "mpegts", firstBytes(transportPackets(188, 0, 6), 5 * 188 + 94),
                   ContainerExtent::Cut},
        ExtentCase{"TransportWithSlack", "mpegts", transportPackets(188, 0, 30) + Bytes(1000, 0),
                   ContainerExtent::Whole},
        ExtentCase{"TransportLostTail", "mpegts", transportPackets(188, 0, 30) + Bytes(5000, 0), ContainerExtent::Cut},
        ExtentCase{"OggEndOfStream", "ogg", oggPage(0) + oggPage(4), ContainerExtent::Whole},
        ExtentCase{"OggWithoutItsEnd", "ogg", oggPage(0) + oggPage(0), ContainerExtent::Cut},
        // Zeros where the last pages were: the file holds all its bytes, their end cannot be read.
        ExtentCase{"OggEndingInLostClusters", "ogg", oggPage(0) + oggPage(0) + Bytes(4096, 0),
                   ContainerExtent::Unknown},
        ExtentCase{"NoLengthStated", "mp3", filler(500), ContainerExtent::Unknown}),
    [](const auto& tested) { return std::string(tested.param.name); });

Bytes littleEndian(std::uint32_t value)
{
    return Bytes{Bytes::value_type(value), Bytes::value_type(value >> 8), Bytes::value_type(value >> 16),
                 Bytes::value_type(value >> 24)};
}

// The stated size is independent of the content, and no padding is added: an odd chunk needs its
// pad byte counted in `contentBytes`, as in chunk("LIST", 5, 6).
Bytes chunk(const char* id, std::uint32_t statedSize, std::size_t contentBytes)
{
    return Bytes(id, id + 4) + littleEndian(statedSize) + filler(contentBytes);
}

// A format chunk of 16 bytes whose byte rate (at its 8th byte) is `byteRate`.
Bytes formatChunk(std::uint32_t byteRate)
{
    // The sample rate is a quarter of the byte rate because a frame is 4 bytes, two channels of 16
    // bits: 1000 bytes a second give 250 frames.
    return Bytes{'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0} + littleEndian(byteRate / 4) + littleEndian(byteRate) +
           Bytes{4, 0, 16, 0};
}

Bytes wave(const Bytes& chunks)
{
    return Bytes{'R', 'I', 'F', 'F'} + littleEndian(std::uint32_t(4 + chunks.size())) + Bytes{'W', 'A', 'V', 'E'} +
           chunks;
}

TEST(WaveStatedSeconds, ComeFromTheDataChunkAtTheByteRate)
{
    const struct {
        const char* name;
        Bytes bytes;
        double seconds;
    } cases[] = {
        // The data chunk states 4000 bytes at 1000 a second, whatever the file still holds.
        {"cut", wave(formatChunk(1000) + chunk("data", 4000, 100)), 4.0},
        // A chunk of odd size is followed by a byte of padding.
        {"after other chunks", wave(formatChunk(1000) + chunk("LIST", 5, 6) + chunk("data", 2500, 2500)), 2.5},
        {"never finished", wave(formatChunk(1000) + chunk("data", 0, 100)), 0},
        {"no format before the data", wave(chunk("data", 4000, 100)), 0},
        {"no wave", riff(40, 40), 0},
    };
    test::ScratchFolder scratch;
    for (const auto& tested : cases) {
        const std::string path = scratch.file("sound.wav");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(tested.bytes.data()), std::streamsize(tested.bytes.size()));
        EXPECT_DOUBLE_EQ(waveStatedSeconds(path), tested.seconds) << tested.name;
    }
}

TEST(AviLostBytes, AreThoseBetweenTwoChunksThatMakeNoChunks)
{
    const Bytes picture = chunk("00dc", 9, 10);  // an odd size, padded to an even length
    const Bytes others = chunk("01wb", 300, 300) + chunk("ix00", 40, 40) + chunk("JUNK", 100, 100);
    // A `rec ` list groups chunks; its size is the 4-byte list type plus the picture's 18 bytes,
    // an 8-byte header and 10 of content.
    const Bytes group = Bytes{'L', 'I', 'S', 'T'} + littleEndian(4 + 18) + Bytes{'r', 'e', 'c', ' '} + picture;
    const Bytes hole(5000, 0);
    // The last case states 9000 bytes where only 100 lie before the next chunk, so its 8-byte
    // header and its content are lost together: 108.
    const struct {
        const char* name;
        Bytes between;
        std::int64_t lost;
    } cases[] = {
        {"back to back", {}, 0},
        {"chunks not read between", others + group, 0},
        {"a hole", hole, 5000},
        {"a hole after chunks", others + hole, 5000},
        {"a chunk running past the next", chunk("00dc", 9000, 100), 108},
    };
    test::ScratchFolder scratch;
    for (const auto& tested : cases) {
        const std::string path = scratch.file("movie.avi");
        const Bytes all = picture + tested.between + picture;
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(all.data()), std::streamsize(all.size()));
        // The first picture starts at 0 and the second after it and the stretch between: at 18 +
        // 5000 = 5018 for the plain hole.
        const std::int64_t next = std::int64_t(picture.size() + tested.between.size());
        EXPECT_EQ(aviBytesLostBetween(path, 0, next), tested.lost) << tested.name;
    }
}

TEST(LeadingTags, AreSkippedOneAfterAnother)
{
    test::ScratchFolder scratch;
    const std::string path = scratch.file("tagged.mp3");
    // A tag of 0x81 = 129 bytes (the size in seven-bit bytes: 1, 1), then one with a footer.
    const Bytes first = Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 1, 1} + filler(129);
    // Flag 0x10 announces a 10-byte footer that the size does not count, so 30 bytes follow the
    // header for a stated 20. The tags take 139 and 40 bytes, and the frames begin at 179.
    const Bytes second = Bytes{'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 20} + filler(30);
    const Bytes frames = Bytes{0xFF, 0xFB, 0x90, 0x00} + filler(400);
    const Bytes all = first + second + frames;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(all.data()), std::streamsize(all.size()));
    EXPECT_EQ(leadingTagsLength(path), std::int64_t(first.size() + second.size()));
}

}  // namespace
}  // namespace movira
