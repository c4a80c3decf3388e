#pragma once

#include "engine/recovery/nal_syntax.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace movira {

// One H.264 slice of a picture: its NAL unit (without the length field) and the start of its header
// (none when that breaks the syntax).
struct PictureSlice {
    std::span<const std::uint8_t> unit;
    std::optional<SliceStart> start;
};

// The slices of a picture (its units behind `lengthBytes`-byte length fields) in their order, up
// to the first length field that runs past the picture.
std::vector<PictureSlice> pictureSlices(std::span<const std::uint8_t> picture, int lengthBytes);

// A layout of the key picture's slice header: the fields of SPS and PPS that decide where its
// fields lie, and what reading it so gave.
struct SliceHeaderLayout {
    int log2FrameNumber = 4;
    int orderType = 0;
    int log2OrderCount = 6;
    bool deblockingControl = true;
    bool cabac = true;
    int qpDelta = 0;            // slice_qp_delta
    std::size_t dataStart = 0;  // the bit where the slice data begins

    // Layouts that agree on these decode a key picture alike.
    bool decodesKeyLike(const SliceHeaderLayout& other) const
    {
        return cabac == other.cabac && qpDelta == other.qpDelta && dataStart == other.dataStart;
    }
};

// The layouts under which the header of the first slice of `pictures.front()` (a key picture)
// reads consistently: its frame number and order count 0, its deblocking fields in range, and with
// CABAC ones up to the slice data's byte boundary. The most common first; the frame number's
// length is taken from the picture after it when that tells it.
std::vector<SliceHeaderLayout> keySliceLayouts(const std::vector<std::vector<std::uint8_t>>& pictures, int lengthBytes);

}  // namespace movira
