/*
 * Reads just enough of H.264 and H.265 NAL units to tell what they are and where pictures begin.
 * classifyNal judges the header bytes alone; the three parse functions drop the header, remove the
 * escape bytes and read the payload bit by bit. A parsed sequence or picture parameter set is
 * handed back in by the caller to parseSliceStart, since the width and presence of later slice
 * fields depend on it. No state is kept between calls. Values out of range or a payload that ends
 * early give no result, which lets callers test bytes that may not be a NAL unit at all.
 */
#include "engine/recovery/nal_syntax.h"

#include "engine/recovery/bit_reader.h"

#include <algorithm>

namespace movira {
namespace {

// H.264 NAL unit types.
constexpr int AvcSlice = 1, AvcIdrSlice = 5, AvcSei = 6, AvcSps = 7, AvcPps = 8, AvcDelimiter = 9, AvcFiller = 12;
// H.265 NAL unit types.
constexpr int HevcLastPicture = 9, HevcFirstKey = 16, HevcLastKey = 21, HevcIdrRadl = 19, HevcIdrNoLeading = 20,
              HevcVps = 32, HevcPps = 34, HevcDelimiter = 35, HevcLastSei = 40;
constexpr int LargestParameterSetId = 255;
// Pictures larger than 8K are not what the cameras this serves record.
constexpr int MostMacroblocks = 139264;
// Bounds the width and the height of an H.265 picture separately.
constexpr int MostLumaSamples = 8192;

// The profiles whose SPS carry chroma format, bit depths and scaling matrices.
bool hasHighProfileFields(int profile)
{
    // Baseline (66), Main (77) and Extended (88) are absent because their SPS goes straight on to
    // the frame number length. A wrong answer here would misplace every later field.
    constexpr int profiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    return std::find(std::begin(profiles), std::end(profiles), profile) != std::end(profiles);
}

// Reads past one scaling list without keeping it. Each entry is coded as a difference from the
// last, and once next becomes 0 no more differences are stored. A first difference of -8 gives (8
// - 8 + 256) % 256 = 0, so the list ends after one code.
void skipScalingList(BitReader& bits, int size)
{
    int last = 8, next = 8;
    for (int j = 0; j < size && !bits.exhausted(); ++j) {
        if (next != 0)
            next = (last + bits.signedGolomb() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

// Expects the payload after the NAL header, already unescaped. Most fields are variable-length
// codes, so even unneeded ones must be read in order to reach the next.
std::optional<SequenceInfo> parseAvcSequence(BitReader& bits)
{
    SequenceInfo info;
    const int profile = int(bits.bits(8));
    bits.skip(16);  // constraint flags, level
    info.id = int(bits.unsignedGolomb());
    // Profiles without the field are 4:2:0.
    int chromaFormat = 1;
    if (hasHighProfileFields(profile)) {
        chromaFormat = int(bits.unsignedGolomb());
        if (chromaFormat == 3)
            info.separateColourPlanes = bits.bit();
        bits.unsignedGolomb();  // bit depths
        bits.unsignedGolomb();
        bits.skip(1);
        // Scaling matrices: six 4x4 lists, then two 8x8 lists, or six with 4:4:4. Each has its own
        // presence flag.
        if (bits.bit())
            for (int i = 0; i < (chromaFormat != 3 ? 8 : 12); ++i)
                if (bits.bit())
                    skipScalingList(bits, i < 6 ? 16 : 64);
    }
    info.log2MaxFrameNumber = int(bits.unsignedGolomb()) + 4;
    info.pictureOrderType = int(bits.unsignedGolomb());
    if (info.pictureOrderType == 0) {
        info.log2MaxOrderCount = int(bits.unsignedGolomb()) + 4;
    } else if (info.pictureOrderType == 1) {
        // Order type 1 stores a cycle of offsets here; they are read only to get past them.
        bits.skip(1);
        bits.signedGolomb();
        bits.signedGolomb();
        const std::uint32_t cycle = bits.unsignedGolomb();
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(cycle, 255); ++i)
            bits.signedGolomb();
    }
    bits.unsignedGolomb();  // max_num_ref_frames
    bits.skip(1);
    const std::uint32_t widthMbs = bits.unsignedGolomb() + 1;
    const std::uint32_t heightMapUnits = bits.unsignedGolomb() + 1;
    info.framesOnly = bits.bit();
    if (!info.framesOnly)
        bits.skip(1);
    bits.skip(1);
    // With field coding the height counts pairs of macroblock rows: 34 units stand for 68 rows, or
    // 1088 lines.
    const std::uint32_t heightMbs = heightMapUnits * (info.framesOnly ? 1 : 2);
    // Checked before the cropping is read, so that sizes and field lengths out of range go no
    // further; a slice later reads as many bits as the two log2 values say.
    if (bits.exhausted() || info.log2MaxFrameNumber > 16 || info.pictureOrderType > 2 || info.log2MaxOrderCount > 16 ||
        widthMbs * heightMbs > std::uint32_t(MostMacroblocks) || info.id > 31)
        return std::nullopt;
    info.pictureMacroblocks = int(widthMbs * heightMbs);
    int cropX = 0, cropY = 0;
    if (bits.bit()) {
        // Cropping is counted in chroma samples, and in field coding vertically in pairs of lines.
        // For progressive 4:2:0, a bottom offset of 4 removes 8 lines: 1088 becomes 1080. Opposite
        // sides are summed, so it does not matter which of the two reads runs first.
        const int unitX = chromaFormat == 1 || chromaFormat == 2 ? 2 : 1;
        const int unitY = (chromaFormat == 1 ? 2 : 1) * (info.framesOnly ? 1 : 2);
        cropX = unitX * int(bits.unsignedGolomb() + bits.unsignedGolomb());
        cropY = unitY * int(bits.unsignedGolomb() + bits.unsignedGolomb());
    }
    info.width = int(widthMbs) * 16 - cropX;
    info.height = int(heightMbs) * 16 - cropY;
    // The crop offsets were read after the first check, so running out of bits has to be tested
    // again.
    if (bits.exhausted() || info.width <= 0 || info.height <= 0)
        return std::nullopt;
    return info;
}

// Skips a structure whose length depends on its own flags; subLayers is the number of layers
// beyond the first, as coded in the SPS.
void skipProfileTierLevel(BitReader& bits, int subLayers)
{
    bits.skip(96);  // general profile, tier, flags and level
    // The flags of all sub-layers come before any of their data, so they are kept until the data
    // is skipped.
    std::vector<std::pair<bool, bool>> present;
    for (int i = 0; i < subLayers; ++i) {
        const bool profile = bits.bit();
        present.emplace_back(profile, bits.bit());
    }
    // With any sub-layers the flags are padded to eight pairs: two layers use 4 bits and leave 2 *
    // (8 - 2) = 12 to skip.
    if (subLayers > 0)
        bits.skip(std::size_t(2 * (8 - subLayers)));
    for (const auto& [profile, level] : present)
        bits.skip((profile ? 88 : 0) + (level ? 8 : 0));
}

std::optional<SequenceInfo> parseHevcSequence(BitReader& bits)
{
    SequenceInfo info;
    // The id of the VPS, then the sub-layer count less one and the temporal nesting flag.
    bits.skip(4);
    const int subLayers = int(bits.bits(3));
    bits.skip(1);
    skipProfileTierLevel(bits, subLayers);
    info.id = int(bits.unsignedGolomb());
    const int chromaFormat = int(bits.unsignedGolomb());
    if (chromaFormat == 3)
        info.separateColourPlanes = bits.bit();
    // H.265 gives the size in luma samples, not in macroblocks.
    const std::uint32_t width = bits.unsignedGolomb();
    const std::uint32_t height = bits.unsignedGolomb();
    int cropX = 0, cropY = 0;
    if (bits.bit()) {
        const int unitX = chromaFormat == 1 || chromaFormat == 2 ? 2 : 1;
        const int unitY = chromaFormat == 1 ? 2 : 1;
        cropX = unitX * int(bits.unsignedGolomb() + bits.unsignedGolomb());
        cropY = unitY * int(bits.unsignedGolomb() + bits.unsignedGolomb());
    }
    bits.unsignedGolomb();  // bit depths
    bits.unsignedGolomb();
    info.log2MaxOrderCount = int(bits.unsignedGolomb()) + 4;
    // Width and height are compared while still unsigned, before they are converted to int.
    // Reading stops after the order count length, as nothing later in the set is needed.
    if (bits.exhausted() || info.id > 15 || width > std::uint32_t(MostLumaSamples) ||
        height > std::uint32_t(MostLumaSamples) || info.log2MaxOrderCount > 16)
        return std::nullopt;
    info.width = int(width) - cropX;
    info.height = int(height) - cropY;
    if (info.width <= 0 || info.height <= 0)
        return std::nullopt;
    return info;
}

// Without a sequence only the first three fields can be read: frameNumber then stays 0 and
// orderCountLsb -1, which are defaults and not values from the stream.
std::optional<SliceStart> parseAvcSlice(BitReader& bits, int type, const SequenceInfo* sequence)
{
    SliceStart slice;
    slice.firstMacroblock = int(bits.unsignedGolomb());
    slice.firstOfPicture = slice.firstMacroblock == 0;
    slice.sliceType = int(bits.unsignedGolomb());
    slice.parameterSetId = int(bits.unsignedGolomb());
    if (bits.exhausted() || slice.sliceType > 9 || slice.parameterSetId > LargestParameterSetId ||
        slice.firstMacroblock >= MostMacroblocks)
        return std::nullopt;
    // An IDR picture holds intra slices only (I or SI).
    const int baseType = slice.sliceType % 5;
    if (type == AvcIdrSlice && baseType != 2 && baseType != 4)
        return std::nullopt;
    if (!sequence)
        return slice;
    if (slice.firstMacroblock >= sequence->pictureMacroblocks)
        return std::nullopt;
    // The colour plane id, present only when the planes are coded separately.
    if (sequence->separateColourPlanes)
        bits.skip(2);
    slice.frameNumber = int(bits.bits(sequence->log2MaxFrameNumber));
    // An IDR picture restarts the frame count, so another number shows that these bytes are no
    // such slice or that the sequence does not belong to it.
    if (type == AvcIdrSlice && slice.frameNumber != 0)
        return std::nullopt;
    // The field flag, followed by the bottom field flag only when the first is set.
    if (!sequence->framesOnly && bits.bit())
        bits.skip(1);
    // The IDR picture id comes before the order count and has to be read to reach it.
    if (type == AvcIdrSlice)
        bits.unsignedGolomb();
    if (sequence->pictureOrderType == 0)
        slice.orderCountLsb = int(bits.bits(sequence->log2MaxOrderCount));
    if (bits.exhausted())
        return std::nullopt;
    return slice;
}

// A segment that is not the picture's first has its address next, whose length depends on the
// picture size in coding tree blocks. SequenceInfo does not carry that, so reading ends after the
// parameter set id, and sliceType stays at its default.
std::optional<SliceStart> parseHevcSlice(BitReader& bits, int type, const SequenceInfo* sequence,
                                         const PictureParameterInfo* picture)
{
    SliceStart slice;
    slice.firstOfPicture = bits.bit();
    // The flag about output of prior pictures is present for types 16 to 23, including the
    // reserved 22 and 23 that classifyNal refuses.
    if (type >= HevcFirstKey && type <= 23)
        bits.skip(1);
    slice.parameterSetId = int(bits.unsignedGolomb());
    if (bits.exhausted() || slice.parameterSetId > 63)
        return std::nullopt;
    // Segments after a picture's first belong to the picture the first one opened.
    if (!slice.firstOfPicture || !sequence || !picture)
        return slice;
    bits.skip(std::size_t(picture->extraSliceHeaderBits));
    slice.sliceType = int(bits.unsignedGolomb());
    if (slice.sliceType > 2)
        return std::nullopt;
    if (picture->outputFlagPresent)
        bits.skip(1);
    if (sequence->separateColourPlanes)
        bits.skip(2);
    // IDR pictures carry no order count, so -1 remains; other key pictures, such as CRA, do carry
    // one.
    if (type != HevcIdrRadl && type != HevcIdrNoLeading)
        slice.orderCountLsb = int(bits.bits(sequence->log2MaxOrderCount));
    if (bits.exhausted())
        return std::nullopt;
    return slice;
}

}  // namespace

int nalType(VideoCodec codec, std::uint8_t first)
{
    // H.264 keeps the type in the low five bits, so 0x65 gives 5; H.265 keeps it in the six bits
    // below the top one, so 0x26 gives 19.
    return codec == VideoCodec::H264 ? first & 0x1F : (first >> 1) & 0x3F;
}

NalKind classifyNal(VideoCodec codec, const std::uint8_t* header, std::size_t available)
{
    // The length is tested first, so header bytes are read only when they are available.
    if (available < nalHeaderBytes(codec) || (header[0] & 0x80))
        return NalKind::Invalid;
    const int type = nalType(codec, header[0]);
    if (codec == VideoCodec::H264) {
        // The reference bits must be set for IDR slices and parameter sets and clear for SEI,
        // delimiters and filler. So 0x67 is an SPS, while 0x07 has the same type but is invalid.
        const bool reference = (header[0] & 0x60) != 0;
        switch (type) {
        case AvcSlice:
            return NalKind::Picture;
        case AvcIdrSlice:
            return reference ? NalKind::KeyPicture : NalKind::Invalid;
        case AvcSps:
        case AvcPps:
            return reference ? NalKind::ParameterSet : NalKind::Invalid;
        case AvcSei:
        case AvcDelimiter:
        case AvcFiller:
            return reference ? NalKind::Invalid : NalKind::Other;
        default:
            return NalKind::Invalid;
        }
    }
    // The six layer bits span both bytes: the lowest of the first and the top five of the second.
    // Only the base layer is accepted, and a temporal id field of 0 is forbidden.
    const int layer = ((header[0] & 1) << 5) | (header[1] >> 3);
    const int temporalIdPlusOne = header[1] & 7;
    if (layer != 0 || temporalIdPlusOne == 0)
        return NalKind::Invalid;
    if (type <= HevcLastPicture)
        return NalKind::Picture;
    // Key pictures and parameter sets belong to the lowest temporal layer.
    if (type >= HevcFirstKey && type <= HevcLastKey)
        return temporalIdPlusOne == 1 ? NalKind::KeyPicture : NalKind::Invalid;
    if (type >= HevcVps && type <= HevcPps)
        return temporalIdPlusOne == 1 ? NalKind::ParameterSet : NalKind::Invalid;
    // Types 35 to 40; the reserved ranges 10 to 15, 22 to 31 and from 41 up end as invalid.
    if (type >= HevcDelimiter && type <= HevcLastSei)
        return NalKind::Other;
    return NalKind::Invalid;
}

std::vector<std::uint8_t> unescapeNal(std::span<const std::uint8_t> unit)
{
    std::vector<std::uint8_t> payload;
    payload.reserve(unit.size());
    int zeros = 0;
    for (std::uint8_t byte : unit) {
        if (zeros >= 2 && byte == 3) {
            // Counting starts again after a dropped byte, so 00 00 03 03 becomes 00 00 03 and the
            // second 03 is kept as data.
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        payload.push_back(byte);
    }
    return payload;
}

bool hasForbiddenSequence(std::span<const std::uint8_t> bytes)
{
    // Starts at the third byte, so shorter stretches hold no such sequence. 00 00 03 passes, being
    // the escape itself. A sequence split between two stretches is not seen.
    for (std::size_t i = 2; i < bytes.size(); ++i)
        if (bytes[i] <= 2 && bytes[i - 1] == 0 && bytes[i - 2] == 0)
            return true;
    return false;
}

// The unit's type is not checked here; the caller must pass an SPS, with its NAL header and still
// escaped.
std::optional<SequenceInfo> parseSequenceParameterSet(VideoCodec codec, std::span<const std::uint8_t> unit)
{
    if (unit.size() <= nalHeaderBytes(codec))
        return std::nullopt;
    const std::vector<std::uint8_t> payload = unescapeNal(unit.subspan(nalHeaderBytes(codec)));
    BitReader bits(payload);
    return codec == VideoCodec::H264 ? parseAvcSequence(bits) : parseHevcSequence(bits);
}

// Both codecs begin with the set's own id and that of its sequence; the flags after them decide
// which fields a slice header holds. The rest of the set is not read.
std::optional<PictureParameterInfo> parsePictureParameterSet(VideoCodec codec, std::span<const std::uint8_t> unit)
{
    if (unit.size() <= nalHeaderBytes(codec))
        return std::nullopt;
    const std::vector<std::uint8_t> payload = unescapeNal(unit.subspan(nalHeaderBytes(codec)));
    BitReader bits(payload);
    PictureParameterInfo info;
    info.id = int(bits.unsignedGolomb());
    info.sequenceId = int(bits.unsignedGolomb());
    if (codec == VideoCodec::H264) {
        bits.skip(1);  // entropy_coding_mode_flag
        info.bottomFieldOrder = bits.bit();
    } else {
        info.dependentSlices = bits.bit();
        info.outputFlagPresent = bits.bit();
        info.extraSliceHeaderBits = int(bits.bits(3));
    }
    if (bits.exhausted() || info.id > LargestParameterSetId || info.sequenceId > 31)
        return std::nullopt;
    return info;
}

// `unit` starts with its NAL header and may be cut short after the slice header, but a cut within
// the fields read gives no result. H.264 does not use `picture`.
std::optional<SliceStart> parseSliceStart(VideoCodec codec, std::span<const std::uint8_t> unit,
                                          const SequenceInfo* sequence, const PictureParameterInfo* picture)
{
    if (unit.size() <= nalHeaderBytes(codec))
        return std::nullopt;
    const std::vector<std::uint8_t> payload = unescapeNal(unit.subspan(nalHeaderBytes(codec)));
    BitReader bits(payload);
    const int type = nalType(codec, unit[0]);
    return codec == VideoCodec::H264 ? parseAvcSlice(bits, type, sequence)
                                     : parseHevcSlice(bits, type, sequence, picture);
}

}  // namespace movira
