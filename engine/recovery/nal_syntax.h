#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace movira {

enum class VideoCodec { H264, H265 };

// What a NAL unit is, judged from its header alone.
enum class NalKind {
    Invalid,       // the header breaks the syntax (forbidden bit, reserved type, layer, temporal id)
    Picture,       // a slice of a picture that is not a key frame
    KeyPicture,    // a slice of an IDR (H.264) or IRAP (H.265) picture
    ParameterSet,  // VPS, SPS or PPS
    Other,         // SEI, access unit delimiter, filler and the like
};

NalKind classifyNal(VideoCodec codec, const std::uint8_t* header, std::size_t available);
// The NAL unit type field of the header.
int nalType(VideoCodec codec, std::uint8_t first);
inline std::size_t nalHeaderBytes(VideoCodec codec)
{
    return codec == VideoCodec::H264 ? 1 : 2;
}

// The payload without the emulation prevention bytes (00 00 03 -> 00 00).
std::vector<std::uint8_t> unescapeNal(std::span<const std::uint8_t> unit);
// Whether a stretch of a unit holds a byte sequence the NAL syntax forbids (00 00 00, 00 00 01,
// 00 00 02): then it is no NAL unit.
bool hasForbiddenSequence(std::span<const std::uint8_t> bytes);

// The fields of a sequence parameter set that finding pictures and their order needs.
struct SequenceInfo {
    int id = 0;
    int width = 0;
    int height = 0;
    int pictureMacroblocks = 0;  // H.264: macroblocks of a frame, bounds first_mb_in_slice
    int log2MaxFrameNumber = 4;  // H.264
    int pictureOrderType = 0;    // H.264; always 0 (a counted order) for H.265
    int log2MaxOrderCount = 4;
    bool framesOnly = true;  // H.264 frame_mbs_only_flag
    bool separateColourPlanes = false;
};

struct PictureParameterInfo {
    int id = 0;
    int sequenceId = 0;
    bool bottomFieldOrder = false;   // H.264 bottom_field_pic_order_in_frame_present_flag
    bool dependentSlices = false;    // H.265
    bool outputFlagPresent = false;  // H.265
    int extraSliceHeaderBits = 0;    // H.265
};

std::optional<SequenceInfo> parseSequenceParameterSet(VideoCodec codec, std::span<const std::uint8_t> unit);
std::optional<PictureParameterInfo> parsePictureParameterSet(VideoCodec codec, std::span<const std::uint8_t> unit);

// The start of a slice header.
struct SliceStart {
    bool firstOfPicture = false;
    int parameterSetId = 0;
    int sliceType = 0;
    int frameNumber = 0;      // H.264
    int orderCountLsb = -1;   // -1 when the unit carries none (H.264 order types 1 and 2, IDR in H.265)
    int firstMacroblock = 0;  // H.264
};

// Reads the slice header's start; `sequence` and `picture` are the parameter sets the slice uses
// when known (needed for the fields after slice_type). Nothing when the header breaks the syntax.
std::optional<SliceStart> parseSliceStart(VideoCodec codec, std::span<const std::uint8_t> unit,
                                          const SequenceInfo* sequence, const PictureParameterInfo* picture);

}  // namespace movira
