/*
 * Rebuilds a lost index from the media data alone, or with the help of a reference recording.
 * Pictures are located first, then parameter sets are proven by decoding a few of them, and only
 * then is sound sought in the gaps the video scan left. Timing comes last where nothing states it,
 * as it then depends on the sound's length. The results become track tables, from which the start
 * of the movie is written, and the summary is filled along the way, so it holds partial findings
 * when the rebuild gives up.
 */
#include "engine/recovery/index_rebuild.h"

#include "engine/recovery/movie_header.h"
#include "engine/recovery/parameter_set_generator.h"
#include "engine/recovery/picture_order.h"
#include "engine/recovery/sample_entries.h"
#include "engine/recovery/trial_decoder.h"

#include <algorithm>
#include <cmath>

namespace movira {
namespace {

// Shares are given in thousandths.
constexpr int WholeShare = 1000;
constexpr int TrialPictures = 3;
// Without a stated frame rate pictures are shown at 30 a second.
constexpr AVRational FallbackFrameRate{30, 1};
// Timescales below this are refined, so that durations stay whole numbers.
constexpr std::uint32_t SmallestTimescale = 1000;

// Parameter sets that passed a trial, the decoder configuration built from them, and what the
// trial learned: the picture size and perhaps a frame rate.
struct VideoTrackPlan {
    ParameterSets sets;
    std::vector<std::uint8_t> configuration;
    TrialOutcome trial;
};

// One picture lasts frameDuration / timescale seconds, such as 1001 / 30000.
struct Timing {
    std::uint32_t timescale = 0;
    std::uint32_t frameDuration = 0;
};

// Tries the parameter sets in order of preference: in-band, the reference's, generated ones.
std::optional<VideoTrackPlan> chooseParameterSets(ByteSource& file, const VideoScan& video,
                                                  const RebuildOptions& options, LostIndexSummary& summary)
{
    const ReferenceRecording* reference = options.reference;
    const auto pictures = firstPictures(file, video, TrialPictures);
    // Empty sets are not counted as a trial. One cleanly decoded picture is enough to accept a
    // candidate.
    auto attempt = [&](const ParameterSets& sets) -> std::optional<VideoTrackPlan> {
        if (sets.empty())
            return std::nullopt;
        ++summary.parameterTrials;
        VideoTrackPlan plan{sets, decoderConfiguration(video.codec, sets, video.lengthBytes), {}};
        plan.trial = decodeTrial(video.codec, plan.configuration, pictures, 1);
        if (plan.trial.cleanPictures == 0)
            return std::nullopt;
        return plan;
    };
    if (auto plan = attempt(video.inBand)) {
        summary.parameters = ParameterSource::InBand;
        return plan;
    }
    if (reference && reference->codec == video.codec) {
        if (auto plan = attempt(reference->parameterSets)) {
            summary.parameters = ParameterSource::Reference;
            return plan;
        }
    }
    // Only H.264 sets can be generated, and the generator needs pictures to test its guesses on.
    if (video.codec != VideoCodec::H264 || pictures.empty())
        return std::nullopt;
    GeneratedParameterSets generated = generateParameterSets(video, pictures, options.stopRequested);
    summary.parameterTrials += generated.trials;
    if (!generated.found)
        return std::nullopt;
    summary.parameters = ParameterSource::Generated;
    return VideoTrackPlan{generated.sets, decoderConfiguration(video.codec, generated.sets, video.lengthBytes),
                          generated.trial};
}

// Both numbers are multiplied alike, so the rate stays exact: 30/1 is refined by 34 to 1020 and
// 34, while 30000/1001 is left as it is. The numerator must be positive, since it is divided by;
// statedTiming() checks this before calling.
Timing timingAt(AVRational rate)
{
    Timing timing{std::uint32_t(rate.num), std::uint32_t(rate.den)};
    const std::uint32_t refine = (SmallestTimescale + timing.timescale - 1) / timing.timescale;
    timing.timescale *= std::max<std::uint32_t>(1, refine);
    timing.frameDuration *= std::max<std::uint32_t>(1, refine);
    return timing;
}

// The reference's timescale and frame duration, else the stream's own timing information.
std::optional<Timing> statedTiming(const ReferenceRecording* reference, const TrialOutcome& trial)
{
    if (reference && reference->timescale > 0 && reference->frameDuration > 0)
        return Timing{std::uint32_t(reference->timescale), std::uint32_t(reference->frameDuration)};
    if (trial.frameRate.num > 0 && trial.frameRate.den > 0)
        return timingAt(trial.frameRate);
    return std::nullopt;
}

// Pictures and sound were recorded together: the common frame rate nearest to the pictures' count
// over the sound's length, or 30 a second when none is near.
Timing timingFromSound(std::size_t pictures, double soundSeconds)
{
    constexpr AVRational CommonRates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                          {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    constexpr double Tolerance = 0.1;
    if (soundSeconds <= 0)
        return timingAt(FallbackFrameRate);
    // 250 pictures over 10.1 seconds measure 24.75, which becomes 25. 100 pictures over 10 seconds
    // measure 10; the nearest rate is far outside the tolerance of 1, so 30 is used.
    const double measured = double(pictures) / soundSeconds;
    const AVRational* nearest = std::min_element(std::begin(CommonRates), std::end(CommonRates),
                                                 [measured](AVRational a, AVRational b) {
                                                     return std::abs(av_q2d(a) - measured) <
                                                            std::abs(av_q2d(b) - measured);
                                                 });
    const bool near = std::abs(av_q2d(*nearest) - measured) <= Tolerance * measured;
    return timingAt(near ? *nearest : FallbackFrameRate);
}

// For AAC, sampleCount counts frames of 1024 samples each; for PCM it counts the samples
// themselves. An unknown sample rate gives 0, which timingFromSound() takes as no measurement.
double soundSeconds(const AudioScan& audio)
{
    const double samples = double(audio.sampleCount) * (audio.format.coding == AudioCoding::Aac ? 1024 : 1);
    return audio.format.sampleRate > 0 ? samples / audio.format.sampleRate : 0;
}

// Pictures before the first key picture lack what they are predicted from: they are left out.
VideoScan fromFirstKeyPicture(VideoScan video)
{
    // Only the picture list is cut; the gaps and byte counts of the scan stay as they were.
    // Without any key picture the list ends up empty.
    const auto key = std::find_if(video.pictures.begin(), video.pictures.end(),
                                  [](const AccessUnit& unit) { return unit.key; });
    video.pictures.erase(video.pictures.begin(), key);
    return video;
}

TrackTable videoTrack(ByteSource& file, const VideoScan& video, const VideoTrackPlan& plan, const Timing& timing)
{
    TrackTable track;
    track.video = true;
    track.timescale = timing.timescale;
    track.sampleDuration = timing.frameDuration;
    track.width = plan.trial.width;
    track.height = plan.trial.height;
    track.sampleEntry = videoSampleEntry(video.codec, plan.configuration, track.width, track.height);
    track.sampleCount = video.pictures.size();
    for (std::size_t i = 0; i < video.pictures.size(); ++i) {
        const AccessUnit& picture = video.pictures[i];
        // Each picture is a chunk of its own with its own offset, so sound or damaged data may lie
        // between two pictures.
        track.chunks.push_back({picture.offset, 1});
        track.sampleSizes.push_back(std::uint32_t(picture.size));
        if (picture.key)
            track.keySamples.push_back(std::uint32_t(i + 1));
    }
    const std::vector<std::int32_t> shifts = displayShifts(file, video, plan.sets);
    // The shifts count pictures between decoding and display order. The largest negative one
    // becomes a delay for all, so that no composition offset is negative: shifts 0, 1, -1 give a
    // delay of 1 and offsets of 1, 2 and 0 pictures. The presentation then starts one picture
    // late, which presentationStart records. Without a negative shift no offsets are stored.
    const std::int32_t delay = shifts.empty() ? 0 : -*std::min_element(shifts.begin(), shifts.end());
    if (delay > 0) {
        for (std::int32_t shift : shifts)
            track.compositionOffsets.push_back((shift + delay) * std::int32_t(timing.frameDuration));
        track.presentationStart = std::int64_t(delay) * timing.frameDuration;
    }
    return track;
}

// An AAC sample is a frame lasting 1024 ticks with its size listed, so constantSampleSize is 0. A
// PCM sample holds two bytes for each channel and needs no list: a stereo chunk of 4096 bytes has
// 1024 samples.
TrackTable soundTrack(const AudioScan& audio)
{
    TrackTable track;
    track.video = false;
    track.timescale = std::uint32_t(audio.format.sampleRate);
    track.sampleEntry = audioSampleEntry(audio.format);
    const bool aac = audio.format.coding == AudioCoding::Aac;
    track.sampleDuration = aac ? 1024 : 1;
    track.constantSampleSize = aac ? 0 : std::uint32_t(2 * audio.format.channels);
    track.sampleCount = std::uint64_t(audio.sampleCount);
    for (const AudioChunk& chunk : audio.chunks) {
        const std::uint32_t samples = aac ? std::uint32_t(chunk.frameSizes.size())
                                          : std::uint32_t(chunk.bytes.size() / track.constantSampleSize);
        track.chunks.push_back({chunk.bytes.start, samples});
        for (std::int32_t size : chunk.frameSizes)
            track.sampleSizes.push_back(std::uint32_t(size));
    }
    return track;
}

// The sound from where the first shown picture lies on, so that both start together.
std::vector<ByteRange> gapsFrom(const std::vector<ByteRange>& gaps, std::int64_t start)
{
    std::vector<ByteRange> kept;
    for (const ByteRange& gap : gaps)
        if (gap.end > start)
            kept.push_back(gap);
    return kept;
}

// A reference without sound does not rule sound out: the gaps are then searched as if there were
// no reference. `seconds` is the pictures' stated length, or 0 when no timing is stated.
AudioScan findSound(ByteSource& file, const VideoScan& video, const ReferenceRecording* reference, double seconds)
{
    const std::int64_t start = video.pictures.empty() ? 0 : video.pictures.front().offset;
    const std::vector<ByteRange> gaps = gapsFrom(video.gaps, start);
    if (reference && reference->audio.coding != AudioCoding::Absent)
        return scanAudio(file, gaps, reference->audio);
    return scanAudioWithoutReference(file, gaps, seconds);
}

int shareOf(std::int64_t part, std::int64_t whole)
{
    if (whole <= 0)
        return 0;
    // 3 of 4 bytes give 750. The clamp keeps the share in range should the parts add up to more
    // than the whole.
    return int(std::clamp<std::int64_t>(part * WholeShare / whole, 0, WholeShare));
}

}  // namespace

// Returns nothing when stopped after the first scan or when no parameter sets decode a picture.
// The counts, the seconds and the share are set only on the way to success.
std::optional<RebuiltIndex> rebuildIndex(ByteSource& file, const LostIndexLayout& layout, const RebuildOptions& options,
                                         LostIndexSummary& summary)
{
    const ReferenceRecording* reference = options.reference;
    summary.recognised = true;
    const ByteRange media{layout.dataStart, layout.dataEnd};
    summary.mediaBytes = media.size();
    VideoScanOptions scanOptions;
    // Without a reference, each NAL unit is taken to have a four-byte length before it, and the
    // codec is guessed on that footing.
    scanOptions.lengthBytes = reference ? reference->lengthBytes : 4;
    scanOptions.codec = reference ? reference->codec : guessVideoCodec(file, media, scanOptions.lengthBytes);
    scanOptions.known = reference ? &reference->parameterSets : nullptr;
    scanOptions.stopRequested = options.stopRequested;
    // Sound follows video chunks: where it is AAC, a frame of it confirms where video ended.
    const bool referenceStatesPcm = reference && reference->audio.coding != AudioCoding::Absent &&
                                    reference->audio.coding != AudioCoding::Aac;
    const bool referenceStatesAac = reference && reference->audio.coding == AudioCoding::Aac;
    std::optional<AacFrameProbe> probe;
    // A reference with PCM sound leaves nothing for an AAC probe to find. Without stated sound,
    // the guessed AAC formats are tried.
    if (!referenceStatesPcm) {
        probe.emplace(file, referenceStatesAac ? std::vector{reference->audio} : guessedAacFormats());
        // The callback holds a reference to the probe, which must therefore outlive both scans
        // below.
        scanOptions.followsVideo = [&probe](std::int64_t offset) { return probe->frameStartsAt(offset); };
    }
    VideoScan video = scanVideo(file, media, scanOptions);
    summary.videoBytes = video.videoBytes;
    // A stopped scan may have covered only part of the data, so nothing is built on it.
    if (options.stopRequested && options.stopRequested())
        return std::nullopt;
    const std::optional<VideoTrackPlan> plan = chooseParameterSets(file, video, options, summary);
    if (!plan)
        return std::nullopt;
    // Without parameter sets the scan could judge slices by their first fields only: with the
    // generated ones it tells sound from slices better.
    if (summary.parameters == ParameterSource::Generated) {
        // This points into `plan`, which has to stay in place while the second scan runs. That
        // scan replaces the first one's pictures and gaps altogether, so videoBytes is taken anew.
        scanOptions.known = &plan->sets;
        video = scanVideo(file, media, scanOptions);
        summary.videoBytes = video.videoBytes;
    }
    // This has to follow the last scan and precede the sound search, which starts at the first
    // kept picture. The timing also counts only the pictures kept here.
    video = fromFirstKeyPicture(std::move(video));
    const std::optional<Timing> stated = statedTiming(reference, plan->trial);
    // 300 pictures at 1001 / 30000 make 10.01 seconds. The sound search gets this length as a
    // hint, so it is worked out before the final timing is known.
    const double statedSeconds = stated ? double(video.pictures.size()) * stated->frameDuration / stated->timescale : 0;
    const AudioScan audio = findSound(file, video, reference, statedSeconds);
    const Timing timing = stated ? *stated : timingFromSound(video.pictures.size(), soundSeconds(audio));
    std::vector<TrackTable> tracks{videoTrack(file, video, *plan, timing)};
    // The pictures' track comes first in the list, and its length is the one reported, whatever
    // the sound's.
    const double seconds = double(tracks.front().mediaDuration()) / timing.timescale;
    if (audio.sampleCount > 0)
        tracks.push_back(soundTrack(audio));

    summary.pictures = true;
    summary.sound = audio.sampleCount > 0;
    summary.pictureCount = int(video.pictures.size());
    summary.keyPictureCount = int(tracks.front().keySamples.size());
    summary.soundFrames = audio.sampleCount;
    summary.seconds = seconds;
    // Counts the sound found and the kept pictures only, so pictures dropped before the first key
    // picture lower the share.
    std::int64_t playing = audio.audioBytes;
    for (const AccessUnit& picture : video.pictures)
        playing += picture.size;
    summary.playingBytes = playing;
    summary.playableShare = shareOf(playing, summary.mediaBytes);
    // The chunk offsets in the tracks are positions in the damaged file itself, although the
    // result is read in front of it. The summary is copied here and so must be complete by now.
    return RebuiltIndex{writeMovieStart(tracks, layout.quickTime, file.size()), summary};
}

}  // namespace movira
