#include "engine/recovery/parameter_set_generator.h"

#include "engine/recovery/bit_reader.h"
#include "engine/recovery/sample_entries.h"
#include "engine/recovery/trial_decoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <span>

namespace movira {
namespace {

constexpr int WantedPictures = 3;
constexpr int SequenceHeader = 0x67;
constexpr int PictureHeader = 0x68;
constexpr int HighProfile = 100;
constexpr int MainProfile = 77;
constexpr int LargestLog2FrameNumber = 16;
constexpr int SmallestLog2FrameNumber = 4;
constexpr std::size_t HeadBytes = 48;
// Trials stop after this many: a stream of settings beyond the dictionary is given up after a
// bounded number of them, whatever the machine's load.
constexpr int MostTrials = 2500;
constexpr int LargestQp = 51;

struct Size {
    int width;
    int height;
};

// The picture sizes cameras, phones and encoders commonly record, landscape and the most common
// first; each is tried in portrait too.
constexpr std::array<Size, 22> CommonSizes{{
    {1920, 1080}, {1280, 720}, {3840, 2160}, {640, 480}, {2560, 1440}, {2704, 1520}, {1440, 1080}, {1920, 1440},
    {1280, 960},  {720, 480},  {720, 576},   {640, 360}, {320, 240},   {960, 540},   {854, 480},   {848, 480},
    {1024, 768},  {800, 600},  {480, 360},   {352, 288}, {320, 180},   {176, 144},
}};

// One candidate set of encoder settings.
struct AvcSettings {
    Size size{};
    bool cabac = true;
    bool transform8x8 = true;
    int log2FrameNumber = 4;
    int orderType = 0;
    int log2OrderCount = 6;
    bool weightedPrediction = true;
    int weightedBiprediction = 2;
    int pictureParameterSetId = 0;
    int pictureQp = 26;
    bool deblockingControl = true;
};

// The fields of a key picture's slice header that a candidate must read consistently.
struct HeaderCandidate {
    int log2FrameNumber = 4;
    int orderType = 0;
    int log2OrderCount = 6;
    bool deblockingControl = true;
    bool cabac = true;
    int qpDelta = 0;
    std::size_t dataStart = 0;  // the bit where the slice data begins

    // Candidates that agree on these decode a key picture alike: only one of them is tried on it.
    bool decodesKeyLike(const HeaderCandidate& other) const
    {
        return cabac == other.cabac && qpDelta == other.qpDelta && dataStart == other.dataStart;
    }
};

int macroblocks(int samples)
{
    return (samples + 15) / 16;
}

int levelFor(Size size)
{
    const int blocks = macroblocks(size.width) * macroblocks(size.height);
    return blocks <= 1620 ? 30 : blocks <= 3600 ? 31 : blocks <= 8192 ? 40 : 51;
}

std::vector<std::uint8_t> escaped(std::uint8_t header, const std::basic_string<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> unit{header};
    int zeros = 0;
    for (std::uint8_t byte : payload) {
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
    constexpr int ReorderedFrames = 4;
    constexpr int MotionVectorLengthLog2 = 16;
    const bool high = settings.transform8x8;
    BitWriter out;
    out.bits(high ? HighProfile : MainProfile, 8);
    out.bits(0, 8);
    out.bits(std::uint32_t(levelFor(settings.size)), 8);
    out.unsignedGolomb(0);
    if (high) {
        out.unsignedGolomb(1);  // 4:2:0
        out.unsignedGolomb(0);  // 8-bit
        out.unsignedGolomb(0);
        out.bit(0);
        out.bit(0);  // no scaling matrices
    }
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
    out.unsignedGolomb(0);
    out.bit(settings.cabac);
    out.bit(0);
    out.unsignedGolomb(0);  // one slice group
    out.unsignedGolomb(0);  // one default reference a list
    out.unsignedGolomb(0);
    out.bit(settings.weightedPrediction);
    out.bits(std::uint32_t(settings.weightedBiprediction), 2);
    out.signedGolomb(settings.pictureQp - 26);
    out.signedGolomb(0);
    out.signedGolomb(0);  // chroma QP offset
    out.bit(settings.deblockingControl);
    out.bit(0);
    out.bit(0);
    if (settings.transform8x8) {
        out.bit(1);
        out.bit(0);
        out.signedGolomb(0);
    }
    out.trailingBits();
    return escaped(PictureHeader, out.bytes());
}

// Hands `visit` the start (up to HeadBytes) of each unit of a picture that holds a slice, in order,
// until it returns false or a unit's length does not fit the picture.
template <typename Visit>
void visitSliceStarts(const std::vector<std::uint8_t>& picture, int lengthBytes, Visit visit)
{
    std::size_t at = 0;
    while (at + std::size_t(lengthBytes) < picture.size()) {
        std::size_t length = 0;
        for (int i = 0; i < lengthBytes; ++i)
            length = length << 8 | picture[at + std::size_t(i)];
        const std::size_t start = at + std::size_t(lengthBytes);
        if (length == 0 || start + length > picture.size())
            return;
        const int type = picture[start] & 0x1F;
        if ((type == 1 || type == 5) &&
            !visit(std::span<const std::uint8_t>(picture.data() + start, std::min(length, HeadBytes))))
            return;
        at = start + length;
    }
}

// The start of the first slice of a picture: its first unit with a slice.
std::optional<std::vector<std::uint8_t>> firstSlice(const std::vector<std::uint8_t>& picture, int lengthBytes)
{
    std::optional<std::vector<std::uint8_t>> first;
    visitSliceStarts(picture, lengthBytes, [&first](std::span<const std::uint8_t> unit) {
        first.emplace(unit.begin(), unit.end());
        return false;
    });
    return first;
}

// The frame number field's length, read from the first picture after the key picture: it is
// numbered 1, so the field is zeros and a final one.
std::optional<int> frameNumberLength(const std::vector<std::vector<std::uint8_t>>& pictures, int lengthBytes)
{
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        const auto slice = firstSlice(pictures[i], lengthBytes);
        if (!slice || ((*slice)[0] & 0x1F) != 1)
            continue;
        const std::vector<std::uint8_t> payload = unescapeNal(std::span(*slice).subspan(1));
        BitReader bits(payload);
        bits.unsignedGolomb();
        bits.unsignedGolomb();
        bits.unsignedGolomb();
        int zeros = 0;
        while (!bits.exhausted() && bits.bit() == 0)
            ++zeros;
        const int length = zeros + 1;
        if (!bits.exhausted() && length >= SmallestLog2FrameNumber && length <= LargestLog2FrameNumber)
            return length;
        return std::nullopt;
    }
    return std::nullopt;
}

// The sizes to try, landscape before portrait; with several slices, the picture holds more
// macroblocks than the last slice starts at. (A size other than the picture's own, larger or
// smaller, does not decode cleanly: the slice data ends elsewhere than the picture.)
std::vector<Size> candidateSizes(int leastMacroblocks)
{
    std::vector<Size> sizes(CommonSizes.begin(), CommonSizes.end());
    for (Size size : CommonSizes)
        sizes.push_back({size.height, size.width});
    std::erase_if(sizes,
                  [&](Size size) { return macroblocks(size.width) * macroblocks(size.height) <= leastMacroblocks; });
    return sizes;
}

int lastSliceStart(const std::vector<std::uint8_t>& picture, int lengthBytes)
{
    int last = 0;
    visitSliceStarts(picture, lengthBytes, [&last](std::span<const std::uint8_t> unit) {
        if (auto slice = parseSliceStart(VideoCodec::H264, unit, nullptr, nullptr))
            last = std::max(last, slice->firstMacroblock);
        return true;
    });
    return last;
}

ParameterSets setsOf(const AvcSettings& settings)
{
    ParameterSets sets;
    sets.sequence[0] = sequenceParameterSet(settings);
    sets.picture[settings.pictureParameterSetId] = pictureParameterSet(settings);
    return sets;
}

class Trials {
public:
    Trials(const VideoScan& video, const std::vector<std::vector<std::uint8_t>>& pictures)
        : video_(video), pictures_(pictures)
    {
    }
    int count() const { return count_; }
    int cleanPictures(const AvcSettings& settings, int wanted, std::size_t pictureCount)
    {
        ++count_;
        const std::vector<std::vector<std::uint8_t>> tried(pictures_.begin(),
                                                           pictures_.begin() +
                                                               std::ptrdiff_t(
                                                                   std::min(pictureCount, pictures_.size())));
        return decodeTrial(VideoCodec::H264,
                           decoderConfiguration(VideoCodec::H264, setsOf(settings), video_.lengthBytes), tried, wanted)
            .cleanPictures;
    }

private:
    const VideoScan& video_;
    const std::vector<std::vector<std::uint8_t>>& pictures_;
    int count_ = 0;
};

// The order counts' field lengths to try, the most common first: x264 and many cameras use the
// frame number's length plus one or two.
std::vector<std::pair<int, int>> orderCandidates(int frameNumberLength)
{
    std::vector<std::pair<int, int>> candidates;
    auto add = [&](int type, int length) {
        if (length < SmallestLog2FrameNumber || length > LargestLog2FrameNumber)
            return;
        if (std::find(candidates.begin(), candidates.end(), std::pair{type, length}) == candidates.end())
            candidates.emplace_back(type, length);
    };
    add(0, frameNumberLength + 2);
    add(0, frameNumberLength + 1);
    add(2, SmallestLog2FrameNumber);
    add(0, frameNumberLength);
    for (int length = SmallestLog2FrameNumber; length <= LargestLog2FrameNumber; ++length)
        add(0, length);
    return candidates;
}

// Reads the key picture's slice header as `candidate` says it is laid out: the frame number and
// order count of a key picture are 0, the deblocking fields in range, and with CABAC the bits up
// to the slice data's byte boundary are ones. Sets the slice's QP difference.
bool headerFits(std::span<const std::uint8_t> slice, HeaderCandidate& candidate)
{
    const std::vector<std::uint8_t> payload = unescapeNal(slice.subspan(1));
    BitReader bits(payload);
    for (int field = 0; field < 3; ++field)
        bits.unsignedGolomb();
    if (bits.bits(candidate.log2FrameNumber) != 0)
        return false;
    bits.unsignedGolomb();  // idr_pic_id
    if (candidate.orderType == 0 && bits.bits(candidate.log2OrderCount) != 0)
        return false;
    bits.skip(2);  // no_output_of_prior_pics, long_term_reference
    candidate.qpDelta = bits.signedGolomb();
    if (candidate.deblockingControl) {
        const std::uint32_t disable = bits.unsignedGolomb();
        if (disable > 2)
            return false;
        if (disable != 1) {
            const int alpha = bits.signedGolomb();
            const int beta = bits.signedGolomb();
            if (std::abs(alpha) > 6 || std::abs(beta) > 6)
                return false;
        }
    }
    if (bits.exhausted() || std::abs(candidate.qpDelta) > LargestQp)
        return false;
    if (candidate.cabac)
        while (bits.position() % 8 != 0)
            if (bits.bit() != 1)
                return false;
    candidate.dataStart = bits.position();
    return true;
}

std::vector<HeaderCandidate> headerCandidates(std::span<const std::uint8_t> slice,
                                              const std::vector<int>& frameNumberLengths)
{
    std::vector<HeaderCandidate> candidates;
    for (int log2FrameNumber : frameNumberLengths)
        for (const auto& [orderType, log2OrderCount] : orderCandidates(log2FrameNumber))
            for (bool deblocking : {true, false})
                for (bool cabac : {true, false}) {
                    HeaderCandidate candidate{log2FrameNumber, orderType, log2OrderCount, deblocking, cabac, 0};
                    if (headerFits(slice, candidate))
                        candidates.push_back(candidate);
                }
    return candidates;
}

// Picture QPs, the most common first: 26 (most hardware encoders), then outward from it; x264's
// constant-quality default writes 23.
std::vector<int> pictureQpOrder()
{
    std::vector<int> order{26, 23};
    for (int distance = 1; distance <= 26; ++distance)
        for (int qp : {26 - distance, 26 + distance})
            if (qp >= 0 && qp <= LargestQp && qp != 23)
                order.push_back(qp);
    return order;
}

}  // namespace

GeneratedParameterSets generateParameterSets(const VideoScan& video,
                                             const std::vector<std::vector<std::uint8_t>>& pictures,
                                             const std::function<bool()>& stopRequested)
{
    GeneratedParameterSets result;
    if (video.codec != VideoCodec::H264 || pictures.empty())
        return result;
    const auto keySlice = firstSlice(pictures.front(), video.lengthBytes);
    const auto keyStart = keySlice ? parseSliceStart(VideoCodec::H264, *keySlice, nullptr, nullptr) : std::nullopt;
    if (!keyStart)
        return result;
    const std::optional<int> frameNumber = frameNumberLength(pictures, video.lengthBytes);
    std::vector<int> frameNumberLengths;
    if (frameNumber)
        frameNumberLengths.push_back(*frameNumber);
    for (int length = SmallestLog2FrameNumber; length <= LargestLog2FrameNumber; ++length)
        if (!frameNumber || length != *frameNumber)
            frameNumberLengths.push_back(length);

    Trials trials(video, pictures);
    const std::vector<Size> sizes = candidateSizes(lastSliceStart(pictures.front(), video.lengthBytes));
    const std::vector<HeaderCandidate> headers = headerCandidates(*keySlice, frameNumberLengths);
    AvcSettings settings;
    settings.pictureParameterSetId = keyStart->parameterSetId;
    // The key picture alone settles what its slices depend on: where its data begins, entropy
    // coding, picture QP, 8x8 transform and the size. The pictures after it settle the header
    // fields that only they read, and weighted prediction.
    auto apply = [&settings](const HeaderCandidate& header) {
        settings.log2FrameNumber = header.log2FrameNumber;
        settings.orderType = header.orderType;
        settings.log2OrderCount = header.log2OrderCount;
        settings.deblockingControl = header.deblockingControl;
        settings.cabac = header.cabac;
    };
    const int wanted = std::min<int>(WantedPictures, int(pictures.size()));
    for (int qp : pictureQpOrder()) {
        settings.pictureQp = qp;
        for (std::size_t first = 0; first < headers.size(); ++first) {
            const HeaderCandidate& header = headers[first];
            const bool triedAlike = std::any_of(headers.begin(), headers.begin() + std::ptrdiff_t(first),
                                                [&](const HeaderCandidate& earlier) {
                                                    return earlier.decodesKeyLike(header);
                                                });
            if (triedAlike || qp + header.qpDelta < 0 || qp + header.qpDelta > LargestQp)
                continue;
            for (bool transform : {true, false}) {
                settings.transform8x8 = transform;
                for (Size size : sizes) {
                    if (trials.count() >= MostTrials || (stopRequested && stopRequested())) {
                        result.trials = trials.count();
                        return result;
                    }
                    settings.size = size;
                    apply(header);
                    if (trials.cleanPictures(settings, 1, 1) == 0)
                        continue;
                    for (const HeaderCandidate& alike : headers) {
                        if (!alike.decodesKeyLike(header))
                            continue;
                        apply(alike);
                        for (const auto& [weighted, bipredicted] :
                             {std::pair{true, 2}, {false, 0}, {false, 2}, {true, 0}}) {
                            settings.weightedPrediction = weighted;
                            settings.weightedBiprediction = bipredicted;
                            if (trials.cleanPictures(settings, WantedPictures, pictures.size()) >= wanted) {
                                result.found = true;
                                result.sets = setsOf(settings);
                                result.trials = trials.count();
                                return result;
                            }
                        }
                    }
                }
            }
        }
    }
    result.trials = trials.count();
    return result;
}

}  // namespace movira
