/*
 * Infers how an H.264 stream lays out its slice headers when the parameter sets that would say so
 * are not at hand. `pictureSlices` splits a length-prefixed picture into its slices.
 * `keySliceLayouts` then combines possible field lengths and flags, and `headerFits` keeps the
 * combinations under which the key picture's first slice reads as a plausible header. The frame
 * number length guessed from a later picture puts the likeliest combinations first. Several
 * layouts can fit the same bits, so the result is a ranked list of candidates and not an answer.
 */
#include "engine/recovery/slice_layout.h"

#include "engine/recovery/bit_reader.h"

#include <algorithm>
#include <cstdlib>

namespace movira {
namespace {

constexpr int LargestLog2FrameNumber = 16;
constexpr int SmallestLog2FrameNumber = 4;
constexpr int LargestQpDelta = 51;
// A slice header fits in this many bytes of its unit.
constexpr std::size_t HeadBytes = 48;

// Limits the unescaping that follows to the header's bytes and copes with units shorter than that.
std::span<const std::uint8_t> headOf(std::span<const std::uint8_t> unit)
{
    return unit.first(std::min(unit.size(), HeadBytes));
}

// The frame number field's length, read from the first picture after the key picture: it is
// numbered 1, so the field is zeros and a final one.
std::optional<int> frameNumberLength(const std::vector<std::vector<std::uint8_t>>& pictures, int lengthBytes)
{
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        const std::vector<PictureSlice> slices = pictureSlices(pictures[i], lengthBytes);
        // Passes over pictures without slices and further key pictures, whose frame number is 0
        // and would show no final one.
        if (slices.empty() ||
            classifyNal(VideoCodec::H264, slices.front().unit.data(), slices.front().unit.size()) != NalKind::Picture)
            continue;
        const std::vector<std::uint8_t> payload = unescapeNal(headOf(slices.front().unit).subspan(1));
        BitReader bits(payload);
        // Skips the first macroblock, slice type and picture set id, which precede the frame
        // number.
        bits.unsignedGolomb();
        bits.unsignedGolomb();
        bits.unsignedGolomb();
        int zeros = 0;
        while (!bits.exhausted() && bits.bit() == 0)
            ++zeros;
        // The number 1 in a 4-bit field is 0001: three zeros, then the one, hence 3 + 1 = 4.
        const int length = zeros + 1;
        if (!bits.exhausted() && length >= SmallestLog2FrameNumber && length <= LargestLog2FrameNumber)
            return length;
        // Later pictures are not tried, as their numbers may be above 1 and would make the field
        // look shorter.
        return std::nullopt;
    }
    return std::nullopt;
}

// The order counts' field lengths to try, the most common first: x264 and many cameras use the
// frame number's length plus one or two.
std::vector<std::pair<int, int>> orderCandidates(int frameNumberLength)
{
    std::vector<std::pair<int, int>> candidates;
    // Drops lengths outside 4 to 16 and pairs already listed, so the sweep at the end adds just
    // what is still untried.
    auto add = [&](int type, int length) {
        if (length < SmallestLog2FrameNumber || length > LargestLog2FrameNumber)
            return;
        if (std::find(candidates.begin(), candidates.end(), std::pair{type, length}) == candidates.end())
            candidates.emplace_back(type, length);
    };
    // For a frame number length of 4 the list runs (0,6), (0,5), (2,4), (0,4), (0,7) and on to
    // (0,16).
    add(0, frameNumberLength + 2);
    add(0, frameNumberLength + 1);
    // Order type 2 has no count field in the slice, so the length given here is not used in
    // reading the header.
    add(2, SmallestLog2FrameNumber);
    add(0, frameNumberLength);
    for (int length = SmallestLog2FrameNumber; length <= LargestLog2FrameNumber; ++length)
        add(0, length);
    return candidates;
}

// Reads the key picture's slice header as `layout` says it is laid out; sets the slice's QP
// difference and where its data begins.
bool headerFits(std::span<const std::uint8_t> slice, SliceHeaderLayout& layout)
{
    const std::vector<std::uint8_t> payload = unescapeNal(headOf(slice).subspan(1));
    BitReader bits(payload);
    for (int field = 0; field < 3; ++field)
        bits.unsignedGolomb();
    // An IDR picture has frame number 0, so a set bit here means that the assumed length or
    // position is wrong.
    if (bits.bits(layout.log2FrameNumber) != 0)
        return false;
    bits.unsignedGolomb();  // idr_pic_id
    // The key picture is expected to start the display count at 0 too.
    if (layout.orderType == 0 && bits.bits(layout.log2OrderCount) != 0)
        return false;
    bits.skip(2);  // no_output_of_prior_pics, long_term_reference
    // Written into `layout` even if a later test fails, so the caller must discard a layout that
    // was refused.
    layout.qpDelta = bits.signedGolomb();
    if (layout.deblockingControl) {
        const std::uint32_t disable = bits.unsignedGolomb();
        if (disable > 2)
            return false;
        // The value 1 turns the filter off and leaves out the two offsets, which otherwise range
        // from -6 to 6.
        if (disable != 1) {
            const int alpha = bits.signedGolomb();
            const int beta = bits.signedGolomb();
            if (std::abs(alpha) > 6 || std::abs(beta) > 6)
                return false;
        }
    }
    // Refuses a header that runs past the bytes taken by `headOf`, or whose QP difference is out
    // of range.
    if (bits.exhausted() || std::abs(layout.qpDelta) > LargestQpDelta)
        return false;
    // CABAC data starts on a byte boundary after one-bits: a header ending at bit 29 must be
    // followed by three ones, and the data begins at bit 32. Without CABAC the data follows at
    // once, even in mid-byte.
    if (layout.cabac)
        while (bits.position() % 8 != 0)
            if (bits.bit() != 1)
                return false;
    // Counted in bits of the unescaped payload, without the unit's header byte.
    layout.dataStart = bits.position();
    return true;
}

}  // namespace

std::vector<PictureSlice> pictureSlices(std::span<const std::uint8_t> picture, int lengthBytes)
{
    std::vector<PictureSlice> slices;
    std::size_t at = 0;
    while (at + std::size_t(lengthBytes) < picture.size()) {
        std::size_t length = 0;
        // Big-endian: 00 00 01 2C gives 300.
        for (int i = 0; i < lengthBytes; ++i)
            length = length << 8 | picture[at + std::size_t(i)];
        const std::size_t start = at + std::size_t(lengthBytes);
        // A zero or overlong length means that the framing is lost, so the slices found up to here
        // are returned.
        if (length == 0 || start + length > picture.size())
            break;
        const std::span<const std::uint8_t> unit = picture.subspan(start, length);
        const NalKind kind = classifyNal(VideoCodec::H264, unit.data(), unit.size());
        if (kind == NalKind::Picture || kind == NalKind::KeyPicture)
            slices.push_back({unit, parseSliceStart(VideoCodec::H264, headOf(unit), nullptr, nullptr)});
        at = start + length;
    }
    return slices;
}

std::vector<SliceHeaderLayout> keySliceLayouts(const std::vector<std::vector<std::uint8_t>>& pictures, int lengthBytes)
{
    std::vector<SliceHeaderLayout> layouts;
    const std::vector<PictureSlice> keySlices = pictures.empty() ? std::vector<PictureSlice>{}
                                                                 : pictureSlices(pictures.front(), lengthBytes);
    if (keySlices.empty())
        return layouts;
    const std::optional<int> frameNumber = frameNumberLength(pictures, lengthBytes);
    // The guess goes first, but the other lengths from 4 to 16 follow in case it is wrong.
    std::vector<int> frameNumberLengths;
    if (frameNumber)
        frameNumberLengths.push_back(*frameNumber);
    for (int length = SmallestLog2FrameNumber; length <= LargestLog2FrameNumber; ++length)
        if (!frameNumber || length != *frameNumber)
            frameNumberLengths.push_back(length);
    for (int log2FrameNumber : frameNumberLengths)
        for (const auto& [orderType, log2OrderCount] : orderCandidates(log2FrameNumber))
            for (bool deblocking : {true, false})
                for (bool cabac : {true, false}) {
                    // 13 frame number lengths, 14 order candidates and 4 flag pairs make 728
                    // layouts to test. The two zeros are the QP difference and data start, which
                    // `headerFits` fills in.
                    SliceHeaderLayout layout{log2FrameNumber, orderType, log2OrderCount, deblocking, cabac, 0, 0};
                    if (headerFits(keySlices.front().unit, layout))
                        layouts.push_back(layout);
                }
    return layouts;
}

}  // namespace movira
