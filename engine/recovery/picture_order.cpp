/*
 * Works out how far each picture moves between decoding order and display order by rebuilding its
 * picture order count from its first slice header. `displayShifts` reads the head of each
 * picture's first slice and hands it to an `OrderCounter`, which carries the high part of the
 * count from one picture to the next and so must see them in decoding order. An IDR picture ends
 * the stretch before it. `rankStretch` then sorts that stretch by count and turns the ranks into
 * shifts.
 */
#include "engine/recovery/picture_order.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace movira {
namespace {

constexpr std::size_t HeadBytes = 48;

struct PictureOrder {
    // Comparable only within one stretch, as an IDR picture starts the numbering afresh.
    std::int64_t count = 0;
    bool restart = false;  // the counts start again here
};

// Call `next` once for each picture, in decoding order: a success can move the anchor or the
// decode count, while a failed call leaves both as they were.
class OrderCounter {
public:
    OrderCounter(VideoCodec codec, const ParameterSets& sets) : codec_(codec)
    {
        for (const auto& [id, unit] : sets.sequence)
            if (auto info = parseSequenceParameterSet(codec, unit))
                sequences_[info->id] = *info;
        for (const auto& [id, unit] : sets.picture)
            if (auto info = parsePictureParameterSet(codec, unit))
                pictures_[info->id] = *info;
    }

    // The order of the picture whose first slice is `unit`; nothing when its header is unreadable.
    std::optional<PictureOrder> next(std::span<const std::uint8_t> unit)
    {
        // The slice must be parsed twice. Without the sets it yields just the picture set's id;
        // that set names the sequence set, and both are needed to find the order count bits.
        const auto bare = parseSliceStart(codec_, unit, nullptr, nullptr);
        if (!bare)
            return std::nullopt;
        const auto picture = pictures_.find(bare->parameterSetId);
        if (picture == pictures_.end())
            return std::nullopt;
        const auto sequence = sequences_.find(picture->second.sequenceId);
        if (sequence == sequences_.end())
            return std::nullopt;
        const auto slice = parseSliceStart(codec_, unit, &sequence->second, &picture->second);
        if (!slice)
            return std::nullopt;
        return codec_ == VideoCodec::H264 ? avcOrder(unit[0], sequence->second, *slice)
                                          : hevcOrder(unit, sequence->second, *slice);
    }

private:
    PictureOrder avcOrder(std::uint8_t header, const SequenceInfo& sequence, const SliceStart& slice)
    {
        const bool idr = (header & 0x1F) == 5;
        // A zero nal_ref_idc marks a picture that no other refers to. It gets a count but must not
        // become the anchor for later ones.
        const bool reference = (header & 0x60) != 0;
        if (idr) {
            previousMsb_ = 0;
            previousLsb_ = 0;
        }
        // Order types 1 and 2 follow the frame numbers: pictures are shown as decoded.
        if (sequence.pictureOrderType != 0)
            return {++decodeCount_, idr};
        const std::int64_t count = counted(slice.orderCountLsb, sequence.log2MaxOrderCount, reference);
        return {count, idr};
    }

    PictureOrder hevcOrder(std::span<const std::uint8_t> unit, const SequenceInfo& sequence, const SliceStart& slice)
    {
        const int type = nalType(codec_, unit[0]);
        const bool idr = type == 19 || type == 20;
        // The second header byte stores the temporal id plus one in its low three bits.
        const int temporalId = (unit[1] & 7) - 1;
        // RADL, RASL and sub-layer non-reference pictures do not anchor the counting.
        const bool anchor = temporalId == 0 && !(type >= 6 && type <= 9) && !(type <= 14 && type % 2 == 0);
        // H.265 IDR slices carry no order count bits, so the count is 0 by definition and `slice`
        // is not consulted.
        if (idr) {
            previousMsb_ = 0;
            previousLsb_ = 0;
            return {0, true};
        }
        return {counted(slice.orderCountLsb, sequence.log2MaxOrderCount, anchor), false};
    }

    // Extends the wrapped low bits to a full count by picking the high part that lands nearest the
    // anchor. With log2Max 4 (max 16) and an anchor of 14, a low part of 2 is 12 behind, so it
    // wraps forward to 16 + 2 = 18. From that anchor, a low part of 14 is 12 ahead and steps back
    // to 0 + 14 = 14.
    std::int64_t counted(int lsb, int log2Max, bool anchor)
    {
        const std::int64_t max = std::int64_t(1) << log2Max;
        std::int64_t msb = previousMsb_;
        if (lsb < previousLsb_ && previousLsb_ - lsb >= max / 2)
            msb += max;
        else if (lsb > previousLsb_ && lsb - previousLsb_ > max / 2)
            msb -= max;
        if (anchor) {
            previousMsb_ = msb;
            previousLsb_ = lsb;
        }
        return msb + lsb;
    }

    VideoCodec codec_;
    std::map<int, SequenceInfo> sequences_;
    std::map<int, PictureParameterInfo> pictures_;
    std::int64_t previousMsb_ = 0;
    std::int64_t previousLsb_ = 0;
    // Runs on across IDR pictures, which does no harm because ranks are compared within a stretch.
    std::int64_t decodeCount_ = 0;
};

// Ranks the pictures of one stretch between restarts by their counts.
void rankStretch(const std::vector<std::int64_t>& counts, std::size_t begin, std::size_t end,
                 std::vector<std::int32_t>& shifts)
{
    std::vector<std::size_t> order(end - begin);
    std::iota(order.begin(), order.end(), begin);
    // Stable, so pictures with equal counts stay in decoding order. Counts 0, 4, 2 sort to
    // pictures 0, 2, 1 and give the shifts 0, +1, -1.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return counts[a] < counts[b]; });
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        shifts[order[rank]] = std::int32_t(std::int64_t(begin + rank) - std::int64_t(order[rank]));
}

}  // namespace

std::vector<std::int32_t> displayShifts(ByteSource& file, const VideoScan& video, const ParameterSets& sets)
{
    const std::size_t total = video.pictures.size();
    std::vector<std::int32_t> shifts(total, 0);
    std::vector<std::int64_t> counts(total, 0);
    OrderCounter counter(video.codec, sets);
    std::size_t stretchStart = 0;
    std::int64_t lastCount = 0;
    for (std::size_t i = 0; i < total; ++i) {
        const AccessUnit& picture = video.pictures[i];
        const std::int64_t unitStart = picture.firstSlice + video.lengthBytes;
        const std::vector<std::uint8_t> head = file.bytes(unitStart, HeadBytes);
        const std::optional<PictureOrder> order = counter.next(head);
        // An unreadable header keeps the picture just after the one before it.
        counts[i] = order ? order->count : lastCount + 1;
        // The picture at `i` belongs to the new stretch, so ranking stops before it. The second
        // test avoids ranking an empty stretch when the first picture is itself an IDR.
        if (order && order->restart && i > stretchStart) {
            rankStretch(counts, stretchStart, i, shifts);
            stretchStart = i;
        }
        // Estimated counts are kept as well, so a run of unreadable headers after count 4 goes on
        // with 5, 6, 7.
        lastCount = counts[i];
    }
    // No restart follows the last stretch, so it is ranked here.
    rankStretch(counts, stretchStart, total, shifts);
    return shifts;
}

}  // namespace movira
