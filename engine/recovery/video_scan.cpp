#include "engine/recovery/video_scan.h"

#include <algorithm>
#include <array>
#include <optional>

namespace movira {
namespace {

// A slice header's fields that the checks read lie in its first bytes.
constexpr std::size_t HeadBytes = 48;
// Larger units are taken for damaged lengths; a 4K key frame's slice stays well below this.
constexpr std::int64_t LargestUnit = 16 << 20;
// A parameter set is small; a longer one is a damaged length.
constexpr std::int64_t LargestParameterSet = 1024;
// Resynchronising reads the data in windows of this size.
constexpr std::size_t WindowBytes = 1 << 16;
// How much of a candidate unit is checked for byte sequences that NAL units never hold.
constexpr std::int64_t CheckedUnitBytes = 64 << 10;
// Without a judge of what follows video, a unit found by resynchronising that no second unit
// follows is believed when it is at least this long, and a key picture or no longer than this many
// times the largest slice believed so far.
constexpr std::int64_t UnchainedSizeFactor = 4;
constexpr std::int64_t ShortestUnchainedUnit = 64;
// How much of a unit that continues a chain is checked for forbidden byte sequences.
constexpr std::int64_t CheckedChainedBytes = 4096;
// A unit this close to the end of the data is followed by a cut remainder that nothing can judge.
constexpr std::int64_t CutTailBytes = 2048;
// The walk asks whether to stop after this many units or resynchronisations.
constexpr std::uint32_t StopCheckSteps = 1024;
// Codec guessing looks at this much data.
constexpr std::int64_t GuessBytes = 4 << 20;

enum class Strictness { Chained, Resync };

struct Unit {
    std::int64_t at = 0;
    std::int64_t length = 0;  // of the NAL unit, without its length field
    std::int64_t end = 0;
    NalKind kind = NalKind::Invalid;
    std::vector<std::uint8_t> head;  // the unit's first bytes
};

std::int64_t bigEndian(const std::uint8_t* bytes, int count)
{
    std::int64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

int parameterSetId(VideoCodec codec, int type, std::span<const std::uint8_t> unit)
{
    if (codec == VideoCodec::H265 && type == 32)
        return unit.size() > 2 ? unit[2] >> 4 : -1;
    if ((codec == VideoCodec::H264 && type == 7) || (codec == VideoCodec::H265 && type == 33)) {
        const auto info = parseSequenceParameterSet(codec, unit);
        return info ? info->id : -1;
    }
    const auto info = parsePictureParameterSet(codec, unit);
    return info ? info->id : -1;
}

class VideoWalker {
public:
    VideoWalker(ByteSource& file, ByteRange range, const VideoScanOptions& options)
        : file_(file),
          range_(range),
          codec_(options.codec),
          lengthBytes_(options.lengthBytes),
          stopRequested_(options.stopRequested),
          followsVideo_(options.followsVideo)
    {
        result_.codec = codec_;
        result_.lengthBytes = lengthBytes_;
        if (options.known) {
            for (const auto& [id, unit] : options.known->sequence)
                learnParameterSet(unit);
            for (const auto& [id, unit] : options.known->picture)
                learnParameterSet(unit);
        }
    }

    VideoScan walk();

private:
    std::optional<Unit> readUnit(std::int64_t at, Strictness strictness);
    bool sliceIsPlausible(const Unit& unit, Strictness strictness) const;
    bool parameterSetIsPlausible(const Unit& unit);
    bool lacksNalSyntax(const Unit& unit, std::int64_t checkedBytes);
    std::int64_t resynchronise(std::int64_t from);
    bool confirmed(const Unit& unit);
    void take(const Unit& unit);
    void learnParameterSet(std::span<const std::uint8_t> unit);
    void closePicture();

    ByteSource& file_;
    const ByteRange range_;
    const VideoCodec codec_;
    const int lengthBytes_;
    const std::function<bool()> stopRequested_;
    const std::function<bool(std::int64_t)> followsVideo_;
    std::map<int, SequenceInfo> sequences_;
    std::map<int, PictureParameterInfo> pictures_;
    VideoScan result_;
    AccessUnit current_;
    bool currentHasSlice_ = false;
    bool currentOpen_ = false;
    std::int64_t largestBelieved_ = 0;
};

VideoScan VideoWalker::walk()
{
    std::int64_t at = range_.start;
    bool chained = false;
    for (std::uint32_t step = 1; at < range_.end; ++step) {
        if (step % StopCheckSteps == 0 && stopRequested_ && stopRequested_())
            break;
        if (auto unit = readUnit(at, chained ? Strictness::Chained : Strictness::Resync);
            unit && (chained || confirmed(*unit))) {
            take(*unit);
            at = unit->end;
            chained = true;
            continue;
        }
        closePicture();
        const std::int64_t next = resynchronise(at + 1);
        result_.gaps.push_back({at, next});
        at = next;
        chained = false;
    }
    closePicture();
    return std::move(result_);
}

std::optional<Unit> VideoWalker::readUnit(std::int64_t at, Strictness strictness)
{
    const std::size_t headerBytes = nalHeaderBytes(codec_);
    if (at + lengthBytes_ + std::int64_t(headerBytes) > range_.end)
        return std::nullopt;
    std::array<std::uint8_t, 4 + HeadBytes> bytes{};
    const std::size_t got = file_.read(at, bytes.size(), bytes.data());
    if (got < std::size_t(lengthBytes_) + headerBytes)
        return std::nullopt;
    Unit unit;
    unit.at = at;
    unit.length = bigEndian(bytes.data(), lengthBytes_);
    unit.end = at + lengthBytes_ + unit.length;
    if (unit.length <= std::int64_t(headerBytes) || unit.length > LargestUnit || unit.end > range_.end)
        return std::nullopt;
    const std::size_t headSize = std::min<std::size_t>(got - std::size_t(lengthBytes_), std::size_t(unit.length));
    unit.head.assign(bytes.begin() + lengthBytes_, bytes.begin() + lengthBytes_ + std::ptrdiff_t(headSize));
    unit.kind = classifyNal(codec_, unit.head.data(), unit.head.size());
    switch (unit.kind) {
    case NalKind::Invalid:
        return std::nullopt;
    case NalKind::Picture:
    case NalKind::KeyPicture:
        if (!sliceIsPlausible(unit, strictness))
            return std::nullopt;
        break;
    case NalKind::ParameterSet:
        if (!parameterSetIsPlausible(unit))
            return std::nullopt;
        break;
    case NalKind::Other:
        break;
    }
    if (lacksNalSyntax(unit, strictness == Strictness::Resync ? CheckedUnitBytes : CheckedChainedBytes))
        return std::nullopt;
    return unit;
}

bool VideoWalker::sliceIsPlausible(const Unit& unit, Strictness strictness) const
{
    const auto bare = parseSliceStart(codec_, unit.head, nullptr, nullptr);
    if (!bare)
        return false;
    const auto picture = pictures_.find(bare->parameterSetId);
    if (picture == pictures_.end())
        // Once parameter sets are known, a resynchronised slice must use one of them.
        return strictness == Strictness::Chained || pictures_.empty();
    const auto sequence = sequences_.find(picture->second.sequenceId);
    if (sequence == sequences_.end())
        return true;
    return parseSliceStart(codec_, unit.head, &sequence->second, &picture->second).has_value();
}

bool VideoWalker::parameterSetIsPlausible(const Unit& unit)
{
    if (unit.length > LargestParameterSet)
        return false;
    const std::vector<std::uint8_t> whole = file_.bytes(unit.at + lengthBytes_, std::size_t(unit.length));
    return parameterSetId(codec_, nalType(codec_, whole[0]), whole) >= 0;
}

// A unit holds no zero runs that its syntax forbids and ends on a non-zero byte (its trailing
// bits). Random bytes, zeros and other media's data rarely pass both.
bool VideoWalker::lacksNalSyntax(const Unit& unit, std::int64_t checkedBytes)
{
    const std::int64_t checked = std::min(unit.length, checkedBytes);
    const std::vector<std::uint8_t> bytes = file_.bytes(unit.at + lengthBytes_, std::size_t(checked));
    if (bytes.size() != std::size_t(checked) || hasForbiddenSequence(bytes))
        return true;
    std::uint8_t last = 0;
    return file_.read(unit.end - 1, 1, &last) != 1 || last == 0;
}

// Believes a unit found by resynchronising when the data goes on with a second unit right after
// it, ends with it, or goes on with what follows video.
bool VideoWalker::confirmed(const Unit& unit)
{
    if (range_.end - unit.end < CutTailBytes || readUnit(unit.end, Strictness::Chained))
        return true;
    if (followsVideo_)
        return followsVideo_(unit.end);
    return unit.length >= ShortestUnchainedUnit &&
           (unit.kind == NalKind::KeyPicture || unit.length <= UnchainedSizeFactor * largestBelieved_);
}

std::int64_t VideoWalker::resynchronise(std::int64_t from)
{
    const std::size_t headerBytes = nalHeaderBytes(codec_);
    const std::size_t overlap = std::size_t(lengthBytes_) + headerBytes;
    std::vector<std::uint8_t> window(WindowBytes + overlap);
    for (std::int64_t start = from; start + std::int64_t(overlap) <= range_.end; start += WindowBytes) {
        if (stopRequested_ && stopRequested_())
            break;
        const std::size_t got = file_.read(start, window.size(), window.data());
        for (std::size_t i = 0; i + overlap <= got && i < WindowBytes; ++i) {
            const std::uint8_t* at = window.data() + i;
            // The cheap tests first: a length within the data and a header of the codec's syntax.
            const std::int64_t length = bigEndian(at, lengthBytes_);
            const std::int64_t position = start + std::int64_t(i);
            if (length <= std::int64_t(headerBytes) || length > LargestUnit ||
                position + lengthBytes_ + length > range_.end)
                continue;
            if (classifyNal(codec_, at + lengthBytes_, headerBytes) == NalKind::Invalid)
                continue;
            if (auto unit = readUnit(position, Strictness::Resync); unit && confirmed(*unit))
                return position;
        }
    }
    return range_.end;
}

void VideoWalker::learnParameterSet(std::span<const std::uint8_t> unit)
{
    const int type = nalType(codec_, unit[0]);
    const bool sequence = (codec_ == VideoCodec::H264 && type == 7) || (codec_ == VideoCodec::H265 && type == 33);
    const bool picture = (codec_ == VideoCodec::H264 && type == 8) || (codec_ == VideoCodec::H265 && type == 34);
    if (sequence) {
        if (auto info = parseSequenceParameterSet(codec_, unit))
            sequences_[info->id] = *info;
    } else if (picture) {
        if (auto info = parsePictureParameterSet(codec_, unit))
            pictures_[info->id] = *info;
    }
}

void VideoWalker::take(const Unit& unit)
{
    const bool slice = unit.kind == NalKind::Picture || unit.kind == NalKind::KeyPicture;
    bool startsPicture = !slice;
    if (slice)
        startsPicture = parseSliceStart(codec_, unit.head, nullptr, nullptr)->firstOfPicture;
    if (startsPicture && currentHasSlice_)
        closePicture();
    if (!currentOpen_) {
        current_ = AccessUnit{unit.at, 0, -1, false};
        currentOpen_ = true;
    }
    if (slice) {
        if (!currentHasSlice_)
            current_.firstSlice = unit.at;
        currentHasSlice_ = true;
        current_.key = current_.key || unit.kind == NalKind::KeyPicture;
        largestBelieved_ = std::max(largestBelieved_, unit.length);
    }
    if (unit.kind == NalKind::ParameterSet) {
        const std::vector<std::uint8_t> whole = file_.bytes(unit.at + lengthBytes_, std::size_t(unit.length));
        const int type = nalType(codec_, whole[0]);
        const int id = parameterSetId(codec_, type, whole);
        auto& sets = (codec_ == VideoCodec::H265 && type == 32) ? result_.inBand.video
                     : (type == 7 || type == 33)                ? result_.inBand.sequence
                                                                : result_.inBand.picture;
        sets.emplace(id, whole);
        learnParameterSet(whole);
    }
    current_.size = unit.end - current_.offset;
}

void VideoWalker::closePicture()
{
    // Units that no slice follows (a lone SEI) are no picture.
    if (currentOpen_ && currentHasSlice_) {
        result_.pictures.push_back(current_);
        result_.videoBytes += current_.size;
    }
    currentOpen_ = false;
    currentHasSlice_ = false;
}

}  // namespace

VideoScan scanVideo(ByteSource& file, ByteRange range, const VideoScanOptions& options)
{
    range.end = std::min(range.end, file.size());
    range.start = std::clamp<std::int64_t>(range.start, 0, range.end);
    return VideoWalker(file, range, options).walk();
}

VideoCodec guessVideoCodec(ByteSource& file, ByteRange range, int lengthBytes)
{
    const ByteRange probe{range.start, std::min(range.end, range.start + GuessBytes)};
    std::int64_t best = -1;
    VideoCodec guess = VideoCodec::H264;
    for (VideoCodec codec : {VideoCodec::H264, VideoCodec::H265}) {
        const VideoScan scan = scanVideo(file, probe, {codec, lengthBytes, nullptr});
        const bool hasSets = !scan.inBand.empty();
        const std::int64_t score = scan.videoBytes + (hasSets ? probe.size() : 0);
        if (score > best) {
            best = score;
            guess = codec;
        }
    }
    return guess;
}

}  // namespace movira
