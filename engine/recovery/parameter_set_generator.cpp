#include "engine/recovery/parameter_set_generator.h"

#include "engine/recovery/avc_parameter_sets.h"
#include "engine/recovery/sample_entries.h"
#include "engine/recovery/slice_layout.h"
#include "engine/recovery/trial_decoder.h"

#include <algorithm>
#include <array>
#include <map>

namespace movira {
namespace {

constexpr int WantedPictures = 3;
// Trials stop after this many: a stream of settings beyond the dictionary is given up after a
// bounded number of them, whatever the machine's load.
constexpr int MostTrials = 2500;
constexpr int LargestQp = 51;
// The bytes of a slice unit that hold its header, and the most that one macroblock's data takes:
// the levels allow 3200 bits (an 8-bit 4:2:0 PCM macroblock fits), escaping adds at most half.
constexpr std::size_t SliceHeaderBytes = 48;
constexpr std::size_t MostMacroblockBytes = 3200 / 8 * 3 / 2;

// The picture sizes cameras, phones and encoders commonly record, landscape and the most common
// first; each is tried in portrait too.
constexpr std::array<PictureSize, 22> CommonSizes{{
    {1920, 1080}, {1280, 720}, {3840, 2160}, {640, 480}, {2560, 1440}, {2704, 1520}, {1440, 1080}, {1920, 1440},
    {1280, 960},  {720, 480},  {720, 576},   {640, 360}, {320, 240},   {960, 540},   {854, 480},   {848, 480},
    {1024, 768},  {800, 600},  {480, 360},   {352, 288}, {320, 180},   {176, 144},
}};

// The sizes to try, landscape before portrait; with several slices, the picture holds more
// macroblocks than the last slice starts at.
std::vector<PictureSize> candidateSizes(int leastMacroblocks)
{
    std::vector<PictureSize> sizes(CommonSizes.begin(), CommonSizes.end());
    for (PictureSize size : CommonSizes)
        sizes.push_back({size.height, size.width});
    std::erase_if(sizes, [&](PictureSize size) {
        return macroblocks(size.width) * macroblocks(size.height) <= leastMacroblocks;
    });
    return sizes;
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

// How much of the key picture a trial decodes: as many macroblocks as the narrowest candidate
// size has in a row, the first two rows of the candidate's size, or the whole picture.
enum class Extent { FirstMacroblocks, FirstRows, WholePicture };

// What decoding the key picture depends on. CAVLC reads the same bits at every QP; CABAC starts
// its slices from the slice's QP.
struct KeyDecode {
    Extent extent = Extent::WholePicture;
    bool cabac = true;
    std::size_t dataStart = 0;
    int sliceQp = 0;
    bool transform8x8 = true;
    int widthMbs = 0;
    int heightMbs = 0;
    auto operator<=>(const KeyDecode&) const = default;
};

// The decoding trials of the search, each counted. The key picture settles what its slices depend
// on: where their data begins, entropy coding, the slice QP, the 8x8 transform and the size. Before
// a candidate is decoded over the whole picture, its first macroblocks must decode without an
// error, and then its first two macroblock rows at the candidate's width: quick trials in one
// decoder that conceals nothing, of as few bytes as those macroblocks can take. (They decode
// exactly as in the whole picture, so what fails in them fails there.) Each outcome is kept:
// settings that decode the key picture alike are judged on it once.
class Trials {
public:
    Trials(const VideoScan& video, const std::vector<std::vector<std::uint8_t>>& pictures, int narrowestMbs)
        : video_(video), pictures_(pictures), narrowestMbs_(narrowestMbs), quick_(video.lengthBytes)
    {
        for (const std::vector<std::uint8_t>& picture : pictures)
            slices_.push_back(pictureSlices(picture, video.lengthBytes));
        // Strips of the pictures need their slices to begin at the first macroblock.
        strips_ = std::all_of(slices_.begin(), slices_.end(), [](const std::vector<PictureSlice>& slices) {
            return !slices.empty() && slices.front().start && slices.front().start->firstOfPicture;
        });
    }
    int count() const { return count_; }

    // Whether the key picture, read with `layout`, decodes cleanly with `settings` and its slices
    // end where their size does. (A size of fewer rows decodes cleanly too: the decoder passes
    // over the rest; so one row more must not.)
    bool keyPictureFits(const AvcSettings& settings, const SliceHeaderLayout& layout)
    {
        AvcSettings taller = settings;
        taller.size.height = macroblocks(settings.size.height) * 16 + 16;
        return keyDecodes(settings, layout, Extent::FirstMacroblocks) &&
               keyDecodes(settings, layout, Extent::FirstRows) && keyDecodes(settings, layout, Extent::WholePicture) &&
               !keyDecodes(taller, layout, Extent::WholePicture);
    }

    // Whether the first pictures (as many as wanted, or all there are) decode cleanly; `outcome`
    // says how. With CABAC their first two macroblock rows are decoded quickly first. (CAVLC codes
    // runs of skipped macroblocks, and the decoder refuses a run longer than the strip.)
    bool picturesDecode(const AvcSettings& settings, TrialOutcome& outcome)
    {
        const int wanted = std::min<int>(WantedPictures, int(pictures_.size()));
        if (settings.cabac && strips_) {
            ++count_;
            const int widthMbs = macroblocks(settings.size.width);
            std::vector<SliceUnits> strips;
            for (std::size_t i = 0; i < std::size_t(wanted); ++i)
                strips.push_back(stripSlices(slices_[i], widthMbs * 2));
            if (!quick_.decodesWithoutError(avcParameterSets(stripOf(settings, widthMbs, 2)), strips))
                return false;
        }
        ++count_;
        outcome = decodeTrial(VideoCodec::H264, configuration(settings), pictures_, WantedPictures);
        return outcome.cleanPictures >= wanted;
    }

private:
    std::vector<std::uint8_t> configuration(const AvcSettings& settings) const
    {
        return decoderConfiguration(VideoCodec::H264, avcParameterSets(settings), video_.lengthBytes);
    }

    static AvcSettings stripOf(AvcSettings settings, int widthMbs, int heightMbs)
    {
        settings.size = {widthMbs * 16, heightMbs * 16};
        return settings;
    }

    bool keyDecodes(const AvcSettings& settings, const SliceHeaderLayout& layout, Extent extent)
    {
        KeyDecode decode{extent,
                         layout.cabac,
                         layout.dataStart,
                         layout.cabac ? settings.pictureQp + layout.qpDelta : 0,
                         settings.transform8x8,
                         macroblocks(settings.size.width),
                         macroblocks(settings.size.height)};
        if (extent == Extent::FirstMacroblocks)
            decode.widthMbs = narrowestMbs_;
        if (extent != Extent::WholePicture) {
            if (!strips_)
                return true;
            decode.heightMbs = std::min(decode.heightMbs, extent == Extent::FirstMacroblocks ? 1 : 2);
        }
        if (const auto kept = outcomes_.find(decode); kept != outcomes_.end())
            return kept->second;
        ++count_;
        bool clean = false;
        if (extent == Extent::WholePicture)
            clean = decodeTrial(VideoCodec::H264, configuration(settings), {pictures_.front()}, 1).cleanPictures == 1;
        else
            clean = quick_.decodesWithoutError(avcParameterSets(stripOf(settings, decode.widthMbs, decode.heightMbs)),
                                               {stripSlices(slices_.front(), decode.widthMbs * decode.heightMbs)});
        outcomes_.emplace(decode, clean);
        return clean;
    }

    // The slices that begin within a picture's first `count` macroblocks, each cut after as many
    // bytes as those macroblocks can take.
    static SliceUnits stripSlices(const std::vector<PictureSlice>& picture, int count)
    {
        SliceUnits slices;
        for (const PictureSlice& slice : picture) {
            if (!slice.start || slice.start->firstMacroblock >= count)
                continue;
            const std::size_t most = SliceHeaderBytes +
                                     std::size_t(count - slice.start->firstMacroblock) * MostMacroblockBytes;
            slices.push_back(slice.unit.first(std::min(slice.unit.size(), most)));
        }
        return slices;
    }

    const VideoScan& video_;
    const std::vector<std::vector<std::uint8_t>>& pictures_;
    std::vector<std::vector<PictureSlice>> slices_;  // of each picture
    bool strips_ = false;
    const int narrowestMbs_;
    QuickTrialDecoder quick_;
    std::map<KeyDecode, bool> outcomes_;
    int count_ = 0;
};

}  // namespace

GeneratedParameterSets generateParameterSets(const VideoScan& video,
                                             const std::vector<std::vector<std::uint8_t>>& pictures,
                                             const std::function<bool()>& stopRequested)
{
    GeneratedParameterSets result;
    if (video.codec != VideoCodec::H264 || pictures.empty())
        return result;
    const std::vector<PictureSlice> keySlices = pictureSlices(pictures.front(), video.lengthBytes);
    if (keySlices.empty() || !keySlices.front().start)
        return result;
    int lastSliceStart = 0;
    for (const PictureSlice& slice : keySlices)
        if (slice.start)
            lastSliceStart = std::max(lastSliceStart, slice.start->firstMacroblock);
    const std::vector<PictureSize> sizes = candidateSizes(lastSliceStart);
    if (sizes.empty())
        return result;
    int narrowestMbs = macroblocks(sizes.front().width);
    for (PictureSize size : sizes)
        narrowestMbs = std::min(narrowestMbs, macroblocks(size.width));
    const std::vector<SliceHeaderLayout> headers = keySliceLayouts(pictures, video.lengthBytes);
    AvcSettings settings;
    settings.pictureParameterSetId = keySlices.front().start->parameterSetId;
    Trials trials(video, pictures, narrowestMbs);
    // The key picture alone settles what its slices depend on. The pictures after it settle the
    // header fields that only they read, and weighted prediction.
    auto apply = [&settings](const SliceHeaderLayout& header) {
        settings.log2FrameNumber = header.log2FrameNumber;
        settings.orderType = header.orderType;
        settings.log2OrderCount = header.log2OrderCount;
        settings.deblockingControl = header.deblockingControl;
        settings.cabac = header.cabac;
    };
    for (int qp : pictureQpOrder()) {
        settings.pictureQp = qp;
        for (std::size_t first = 0; first < headers.size(); ++first) {
            const SliceHeaderLayout& header = headers[first];
            const bool triedAlike = std::any_of(headers.begin(), headers.begin() + std::ptrdiff_t(first),
                                                [&](const SliceHeaderLayout& earlier) {
                                                    return earlier.decodesKeyLike(header);
                                                });
            if (triedAlike || qp + header.qpDelta < 0 || qp + header.qpDelta > LargestQp)
                continue;
            for (bool transform : {true, false}) {
                settings.transform8x8 = transform;
                for (PictureSize size : sizes) {
                    if (trials.count() >= MostTrials || (stopRequested && stopRequested())) {
                        result.trials = trials.count();
                        return result;
                    }
                    settings.size = size;
                    apply(header);
                    if (!trials.keyPictureFits(settings, header))
                        continue;
                    for (const SliceHeaderLayout& alike : headers) {
                        if (!alike.decodesKeyLike(header))
                            continue;
                        apply(alike);
                        for (const auto& [weighted, bipredicted] :
                             {std::pair{true, 2}, {false, 0}, {false, 2}, {true, 0}}) {
                            settings.weightedPrediction = weighted;
                            settings.weightedBiprediction = bipredicted;
                            TrialOutcome decoded;
                            if (trials.picturesDecode(settings, decoded)) {
                                result.found = true;
                                result.trial = decoded;
                                result.sets = avcParameterSets(settings);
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
