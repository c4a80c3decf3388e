/*
 * Serialises codec settings into the byte layouts that an MP4/MOV sample description needs.
 * `decoderConfiguration` builds the avcC or hvcC payload from the parameter sets, and
 * `videoSampleEntry` wraps such a payload in its box and visual sample entry, so the first call's
 * result feeds the second. `audioSampleEntry` writes the sound entry and, for AAC, appends an
 * `esds` box made of nested descriptors. Everything goes through `BoxWriter`, and each function
 * returns finished bytes.
 */
#include "engine/recovery/sample_entries.h"

#include "engine/recovery/box_writer.h"

namespace movira {
namespace {

constexpr std::uint32_t ScreenResolution = 0x00480000;  // 72 dpi in 16.16
constexpr std::uint32_t ColourDepth = 0x18;
// The fields of an H.265 SPS that hvcC repeats: profile space, tier, profile, compatibility and
// constraint flags, level (after the SPS's first payload byte).
constexpr std::size_t HevcProfileBytes = 12;

// Units follow in ascending id, the map's order. The length field has 16 bits, so a unit must stay
// below 65536 bytes.
void writeUnits(BoxWriter& out, const std::map<int, std::vector<std::uint8_t>>& units)
{
    for (const auto& [id, unit] : units) {
        out.u16(std::uint32_t(unit.size()));
        out.bytes(unit);
    }
}

std::vector<std::uint8_t> avcConfiguration(const ParameterSets& sets, int lengthBytes)
{
    BoxWriter out;
    // Needs at least one sequence set. Byte 0 is the unit header, so the three profile bytes start
    // at index 1.
    const std::vector<std::uint8_t>& first = sets.sequence.begin()->second;
    out.u8(1);
    out.u8(first.size() > 1 ? first[1] : 0);  // profile
    out.u8(first.size() > 2 ? first[2] : 0);  // compatibility
    out.u8(first.size() > 3 ? first[3] : 0);  // level
    // The upper six bits are reserved ones: a length size of 4 gives 0xFC | 3 = 0xFF.
    out.u8(0xFC | std::uint32_t(lengthBytes - 1));
    // Three reserved ones above a five-bit count: a single set gives 0xE1.
    out.u8(0xE0 | std::uint32_t(sets.sequence.size()));
    writeUnits(out, sets.sequence);
    out.u8(std::uint32_t(sets.picture.size()));
    writeUnits(out, sets.picture);
    return std::move(out.result());
}

void writeHevcArray(BoxWriter& out, int type, const std::map<int, std::vector<std::uint8_t>>& units)
{
    // The top bit declares the array complete, meaning that the stream itself carries no further
    // sets of this type, as the `hvc1` entry name requires. Type 32 becomes 0xA0.
    out.u8(0x80 | std::uint32_t(type));
    out.u16(std::uint32_t(units.size()));
    writeUnits(out, units);
}

std::vector<std::uint8_t> hevcConfiguration(const ParameterSets& sets, int lengthBytes)
{
    BoxWriter out;
    // Emulation prevention bytes must go first: the constraint flags are often runs of zeros, and
    // an inserted 3 would shift the level byte behind them.
    const std::vector<std::uint8_t> sequence = unescapeNal(sets.sequence.begin()->second);
    out.u8(1);
    // Index 3 skips the two-byte unit header and the first payload byte. Bytes that a short set
    // lacks are written as 0.
    for (std::size_t i = 0; i < HevcProfileBytes; ++i)
        out.u8(sequence.size() > 3 + i ? sequence[3 + i] : 0);
    out.u16(0xF000);  // no spatial segmentation stated
    out.u8(0xFC);     // parallelism unknown
    out.u8(0xFD);     // 4:2:0
    out.u8(0xF8);     // 8-bit luma
    out.u8(0xF8);     // 8-bit chroma
    out.u16(0);       // frame rate unstated
    // The frame rate, layer count and nesting bits above the length size stay 0.
    out.u8(std::uint32_t(lengthBytes - 1));
    // Must match the arrays written below, since a reader loops by this number: three with video
    // sets, two without.
    const int arrays = (sets.video.empty() ? 0 : 1) + 2;
    out.u8(std::uint32_t(arrays));
    if (!sets.video.empty())
        writeHevcArray(out, 32, sets.video);
    writeHevcArray(out, 33, sets.sequence);
    writeHevcArray(out, 34, sets.picture);
    return std::move(out.result());
}

// The size is a single byte whose top bit would announce a further size byte, so `body` must stay
// below 128 bytes.
void writeDescriptor(BoxWriter& out, std::uint8_t tag, const std::vector<std::uint8_t>& body)
{
    out.u8(tag);
    out.u8(std::uint32_t(body.size()));
    out.bytes(body);
}

// Built from the inside out, because each descriptor states its body's size before the body. A
// 2-byte config makes a 4-byte inner descriptor, a decoder configuration body of 2 + 11 + 4 = 17
// bytes and a stream body of 3 + 19 + 3 = 25 bytes.
std::vector<std::uint8_t> elementaryStreamDescriptor(const std::vector<std::uint8_t>& config)
{
    BoxWriter decoderConfig;
    decoderConfig.u8(0x40);          // MPEG-4 audio
    decoderConfig.u8(0x15);          // audio stream
    decoderConfig.zeros(3 + 4 + 4);  // buffer size and bit rates unknown
    BoxWriter specific;
    writeDescriptor(specific, 0x05, config);
    decoderConfig.bytes(specific.result());
    BoxWriter stream;
    stream.u16(0);  // ES_ID
    stream.u8(0);
    writeDescriptor(stream, 0x04, decoderConfig.result());
    // The value 2 is the predefined sync layer setting for MP4 files.
    writeDescriptor(stream, 0x06, {0x02});
    BoxWriter out;
    const std::size_t box = out.openFull("esds", 0, 0);
    writeDescriptor(out, 0x03, stream.result());
    out.close(box);
    return std::move(out.result());
}

}  // namespace

std::vector<std::uint8_t> decoderConfiguration(VideoCodec codec, const ParameterSets& sets, int lengthBytes)
{
    // The builders dereference the first sequence set, so empty sets have to be turned away here.
    if (sets.empty())
        return {};
    return codec == VideoCodec::H264 ? avcConfiguration(sets, lengthBytes) : hevcConfiguration(sets, lengthBytes);
}

std::vector<std::uint8_t> videoSampleEntry(VideoCodec codec, const std::vector<std::uint8_t>& configuration, int width,
                                           int height)
{
    BoxWriter out;
    const std::size_t entry = out.open(codec == VideoCodec::H264 ? "avc1" : "hvc1");
    out.zeros(6);
    out.u16(1);  // data reference
    out.zeros(16);
    out.u16(std::uint32_t(width));
    out.u16(std::uint32_t(height));
    out.u32(ScreenResolution);
    out.u32(ScreenResolution);
    out.u32(0);
    out.u16(1);     // frames a sample
    out.zeros(32);  // compressor name
    out.u16(ColourDepth);
    // Predefined as -1 by the format.
    out.u16(0xFFFF);
    // The configuration is a child box, so it is opened and closed while the entry is still open.
    const std::size_t config = out.open(codec == VideoCodec::H264 ? "avcC" : "hvcC");
    out.bytes(configuration);
    out.close(config);
    out.close(entry);
    return std::move(out.result());
}

std::vector<std::uint8_t> audioSampleEntry(const AudioTrackFormat& format)
{
    // Any coding other than AAC and little-endian PCM ends up as `twos`, so a format without audio
    // must not be passed in.
    const char* type = format.coding == AudioCoding::Aac                 ? "mp4a"
                       : format.coding == AudioCoding::PcmLittleEndian16 ? "sowt"
                                                                         : "twos";
    BoxWriter out;
    const std::size_t entry = out.open(type);
    out.zeros(6);
    out.u16(1);    // data reference
    out.zeros(8);  // version, revision, vendor
    out.u16(std::uint32_t(format.channels));
    out.u16(16);
    out.u32(0);  // compression id, packet size
    // A 16.16 fixed-point number: 48000 becomes 0xBB800000. Rates above 65535 do not fit the
    // integer half.
    out.u32(std::uint32_t(format.sampleRate) << 16);
    if (format.coding == AudioCoding::Aac)
        out.bytes(elementaryStreamDescriptor(format.aacConfig));
    out.close(entry);
    return std::move(out.result());
}

}  // namespace movira
