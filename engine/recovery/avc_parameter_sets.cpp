/*
 * Writes an H.264 sequence and picture parameter set, bit by bit, from one candidate set of
 * encoder settings. Each builder fills a BitWriter in the fixed field order of the syntax, ends it
 * with the trailing bits and passes the payload to escaped, which puts the NAL header byte in
 * front. Fields carry no tags, so leaving out or moving one shifts the meaning of everything after
 * it.
 */
#include "engine/recovery/avc_parameter_sets.h"

#include "engine/recovery/bit_reader.h"

namespace movira {
namespace {

constexpr int SequenceHeader = 0x67;
constexpr int PictureHeader = 0x68;
constexpr int HighProfile = 100;
constexpr int MainProfile = 77;

int levelFor(PictureSize size)
{
    const int blocks = macroblocks(size.width) * macroblocks(size.height);
    // The level follows from the picture's size alone: 1280x720 is 80 * 45 = 3600 blocks and gives
    // 31, 1920x1080 is 120 * 68 = 8160 and gives 40.
    return blocks <= 1620 ? 30 : blocks <= 3600 ? 31 : blocks <= 8192 ? 40 : 51;
}

std::vector<std::uint8_t> escaped(std::uint8_t header, const std::basic_string<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> unit{header};
    int zeros = 0;
    for (std::uint8_t byte : payload) {
        // Two zeros followed by a byte of 0 to 3 could pass for a start code or an escape, so a 3
        // goes in between. The count then restarts with the current byte: 00 00 00 00 becomes 00
        // 00 03 00 00.
        if (zeros >= 2 && byte <= 3) {
            unit.push_back(3);
            zeros = 0;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        unit.push_back(byte);
    }
    return unit;
}

std::vector<std::uint8_t> sequenceParameterSet(const AvcSettings& settings)
{
    constexpr int ReferenceFrames = 4;
    // Must not exceed the picture buffer size written last in the VUI, which is ReferenceFrames.
    constexpr int ReorderedFrames = 4;
    constexpr int MotionVectorLengthLog2 = 16;
    const bool high = settings.transform8x8;
    BitWriter out;
    out.bits(high ? HighProfile : MainProfile, 8);
    out.bits(0, 8);
    out.bits(std::uint32_t(levelFor(settings.size)), 8);
    out.unsignedGolomb(0);
    // Only the High profile's syntax has these fields; a decoder told Main would read them as the
    // frame number length.
    if (high) {
        out.unsignedGolomb(1);  // 4:2:0
        out.unsignedGolomb(0);  // 8-bit
        out.unsignedGolomb(0);
        out.bit(0);
        out.bit(0);  // no scaling matrices
    }
    // Stored as the excess over 4, so the setting must be at least 4; a smaller one would wrap to
    // a huge unsigned value.
    out.unsignedGolomb(std::uint32_t(settings.log2FrameNumber - 4));
    out.unsignedGolomb(std::uint32_t(settings.orderType));
    if (settings.orderType == 0)
        out.unsignedGolomb(std::uint32_t(settings.log2OrderCount - 4));
    out.unsignedGolomb(ReferenceFrames);
    out.bit(0);
    const int widthMbs = macroblocks(settings.size.width);
    const int heightMbs = macroblocks(settings.size.height);
    out.unsignedGolomb(std::uint32_t(widthMbs - 1));
    out.unsignedGolomb(std::uint32_t(heightMbs - 1));
    out.bit(1);  // frames only
    out.bit(1);  // direct 8x8 inference
    // Cropping counts in steps of two samples for 4:2:0 frames: a height of 1080 is coded as 68 *
    // 16 = 1088, so the bottom crop is 4.
    const int cropRight = (widthMbs * 16 - settings.size.width) / 2;
    const int cropBottom = (heightMbs * 16 - settings.size.height) / 2;
    out.bit(cropRight || cropBottom ? 1 : 0);
    if (cropRight || cropBottom) {
        out.unsignedGolomb(0);
        out.unsignedGolomb(std::uint32_t(cropRight));
        out.unsignedGolomb(0);
        out.unsignedGolomb(std::uint32_t(cropBottom));
    }
    // VUI: only the bitstream restriction, so that the decoder reorders pictures from the start.
    out.bit(1);
    out.bits(0, 5);  // no aspect ratio, overscan, signal type, chroma location, timing
    out.bits(0, 2);  // no HRD
    out.bit(0);      // no picture structure
    out.bit(1);
    out.bit(1);
    out.unsignedGolomb(0);
    out.unsignedGolomb(0);
    out.unsignedGolomb(MotionVectorLengthLog2);
    out.unsignedGolomb(MotionVectorLengthLog2);
    out.unsignedGolomb(ReorderedFrames);
    out.unsignedGolomb(ReferenceFrames);
    out.trailingBits();
    return escaped(SequenceHeader, out.bytes());
}

std::vector<std::uint8_t> pictureParameterSet(const AvcSettings& settings)
{
    BitWriter out;
    out.unsignedGolomb(std::uint32_t(settings.pictureParameterSetId));
    // Refers to the sequence set by its id, 0, the one that set writes for itself.
    out.unsignedGolomb(0);
    out.bit(settings.cabac);
    out.bit(0);
    out.unsignedGolomb(0);  // one slice group
    out.unsignedGolomb(0);  // one default reference a list
    out.unsignedGolomb(0);
    out.bit(settings.weightedPrediction);
    out.bits(std::uint32_t(settings.weightedBiprediction), 2);
    // The QP is coded relative to 26, so 30 is written as 4.
    out.signedGolomb(settings.pictureQp - 26);
    out.signedGolomb(0);
    out.signedGolomb(0);  // chroma QP offset
    out.bit(settings.deblockingControl);
    out.bit(0);
    out.bit(0);
    // These optional fields end the set; without the 8x8 transform they are absent, not written as
    // zero.
    if (settings.transform8x8) {
        out.bit(1);
        out.bit(0);
        out.signedGolomb(0);
    }
    out.trailingBits();
    return escaped(PictureHeader, out.bytes());
}

}  // namespace

ParameterSets avcParameterSets(const AvcSettings& settings)
{
    ParameterSets sets;
    sets.sequence[0] = sequenceParameterSet(settings);
    sets.picture[settings.pictureParameterSetId] = pictureParameterSet(settings);
    return sets;
}

}  // namespace movira
