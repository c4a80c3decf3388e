/*
 * Generates the basic set of test media, from ordinary video, audio and subtitle files to
 * truncated, random and empty ones. Each helper encodes its sound and pictures into EncodedStream
 * objects in memory, then hands pointers to them to the muxer, so one encoding can serve several
 * containers. Those pointers do not own the streams, which must outlive the write call. A Status
 * is passed from step to step, and the first failure stops the steps after it. makeTestMedia
 * creates the folder before running the helpers in turn.
 */
#include "tools/test_media/media_set.h"

#include <random>
#include <vector>

#include "tools/test_media/audio_encoder.h"
#include "tools/test_media/bench_media.h"
#include "tools/test_media/channel_layout_media.h"
#include "tools/test_media/cover_encoder.h"
#include "tools/test_media/flash_beep.h"
#include "tools/test_media/long_clip.h"
#include "tools/test_media/muxer.h"
#include "tools/test_media/pending_file.h"
#include "tools/test_media/real_world_media.h"
#include "tools/test_media/subtitle_encoder.h"
#include "tools/test_media/video_encoder.h"

namespace movira::test_media {
namespace {

// Length of the audio-only and video-only files. makeLostMp3Head later blanks about a second and a
// half of audio_only.mp3 after its first frame, so a much shorter clip would leave no sound behind
// the gap.
constexpr int ShortSeconds = 3;
constexpr int RandomBytes = 64 * 1024;
// A fixed seed keeps random.bin the same from run to run; changing it changes the file's bytes.
constexpr std::uint32_t RandomSeed = 20260401;
// Share of the indexed copy kept in the truncated file.
constexpr double TruncatedShare = 0.6;

using Streams = std::vector<const EncodedStream*>;

// The five-second streams shared by several files.
struct MainStreams {
    EncodedStream video;
    EncodedStream audio;
    // Matroska cannot hold the AAC encoder's negative priming times and would delay every
    // stream, subtitles included, by 21 ms; this copy of the tone starts at zero instead.
    EncodedStream matroskaAudio;
    EncodedStream subtitles;
};

// A copy of the file with its index (moov) at the front, cut part way: it opens, but its
// media data ends early.
Status writeTruncated(const std::filesystem::path& folder, const MainStreams& main)
{
    // The complete copy is an intermediate: it is muxed to the temporary path and read back from
    // there, and just the shortened bytes go to truncated.mp4. Without +faststart the muxer would
    // put moov last, and the cut would remove it.
    PendingFile indexedCopy(folder / "truncated.mp4.full");
    Status status = muxStreams(indexedCopy.temporaryPath(), "mp4", Streams{&main.video, &main.audio},
                               {{"movflags", "+faststart"}});
    std::vector<char> bytes;
    if (status.ok())
        status = readFile(indexedCopy.temporaryPath(), bytes);
    if (!status.ok())
        return status;
    // The fraction is dropped by the cast: a copy of 1000 bytes keeps its first 600.
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * TruncatedShare));
    return writeFileAtomically(folder / "truncated.mp4", bytes);
}

Status writeMainFiles(const std::filesystem::path& folder)
{
    MainStreams main;
    VideoSettings video;
    Status status = encodeVideo(video, main.video);
    if (status.ok())
        status = encodeTone({}, main.audio);
    // The tone is encoded a second time because startAtZero changes its stream in place, and the
    // MP4 files still need main.audio with its original timing.
    if (status.ok())
        status = encodeTone({}, main.matroskaAudio);
    startAtZero(main.matroskaAudio);
    // The subtitles get the video's own dimensions, so changing the default VideoSettings keeps
    // the two in step.
    if (status.ok())
        status = encodeSubtitles(TestSubtitles, video.width, video.height, main.subtitles);
    if (status.ok())
        status = writeContainer(folder / "h264_aac.mp4", "mp4", Streams{&main.video, &main.audio});
    if (status.ok())
        status = writeContainer(folder / "video_audio_subs.mkv", "matroska",
                                Streams{&main.video, &main.matroskaAudio, &main.subtitles});
    if (status.ok())
        status = writeContainer(folder / "audio_subs.mkv", "matroska", Streams{&main.matroskaAudio, &main.subtitles});
    if (status.ok())
        status = writeTruncated(folder, main);
    return status;
}

Status writeAudioFiles(const std::filesystem::path& folder)
{
    EncodedStream mp3, pcm, cover;
    // At 44.1 kHz the encoder writes MPEG-1 Layer III, the one kind of frame makeLostMp3Head
    // recognises when it reads audio_only.mp3. A rate below 32 kHz would give another MPEG version
    // and make that step fail.
    Status status = encodeTone({.encoder = "libmp3lame",
                                .sampleRate = 44100,
                                .seconds = ShortSeconds,
                                .globalHeader = false},
                               mp3);
    if (status.ok())
        status = encodeTone({.encoder = "pcm_s16le",
                             .sampleRate = 48000,
                             .seconds = ShortSeconds,
                             .globalHeader = false},
                            pcm);
    if (status.ok())
        status = encodeCover(cover);
    if (status.ok())
        status = writeContainer(folder / "audio_only.mp3", "mp3", Streams{&mp3});
    if (status.ok())
        status = writeContainer(folder / "audio_only.wav", "wav", Streams{&pcm});
    // The packets already written to audio_only.mp3 are used again, so the two files carry the
    // same sound and differ by the cover.
    if (status.ok())
        status = writeContainer(folder / "audio_cover.mp3", "mp3", Streams{&mp3, &cover});
    return status;
}

Status writeVideoOnly(const std::filesystem::path& folder)
{
    EncodedStream video;
    Status status = encodeVideo({.frameCount = ShortSeconds * FramesPerSecond}, video);
    return status.ok() ? writeContainer(folder / "video_only.mp4", "mp4", Streams{&video}) : status;
}

// Two seconds at 320x240, then two at 480x360 from a fresh encoder whose new headers travel in
// the stream, as a broadcast that changes resolution would send them.
Status writeSizeChange(const std::filesystem::path& folder)
{
    // At 25 pictures a second this is 50 frames: the first segment has frames 0 to 49 and the
    // second starts at firstFrame 50. Both together last the 4 seconds of the tone, so a change
    // here needs a new tone length too.
    constexpr int SegmentFrames = 2 * FramesPerSecond;
    EncodedStream video, larger, audio;
    Status status = encodeVideo({.frameCount = SegmentFrames, .globalHeader = false}, video);
    if (status.ok())
        status = encodeVideo({.width = 480,
                              .height = 360,
                              .frameCount = SegmentFrames,
                              .firstFrame = SegmentFrames,
                              .globalHeader = false},
                             larger);
    if (status.ok())
        status = encodeTone({.seconds = 4.0, .globalHeader = false}, audio);
    if (!status.ok())
        return status;
    // Joins both segments into one video stream, so the muxer sees a single track that changes
    // size midway. That works because globalHeader is false: the second encoder's headers are in
    // its packets, not in stream parameters that describe the first.
    appendPackets(video, larger);
    return writeContainer(folder / "size_change.ts", "mpegts", Streams{&video, &audio});
}

Status writeRandomAndEmpty(const std::filesystem::path& folder)
{
    // The C++ standard fixes the output of mt19937 for a given seed, and masking its low byte
    // avoids the library distributions, whose results may differ between implementations.
    std::mt19937 generator(RandomSeed);
    std::vector<char> bytes(RandomBytes);
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    Status status = writeFileAtomically(folder / "random.bin", bytes);
    return status.ok() ? writeFileAtomically(folder / "empty.mp4", {}) : status;
}

}  // namespace

Status makeTestMedia(const std::filesystem::path& folder, BenchMedia bench)
{
    std::error_code error;
    // A folder that already exists is no error here, which is why the error code is tested and not
    // the returned bool.
    std::filesystem::create_directories(folder, error);
    if (error)
        return Status::failure("cannot create " + folder.string() + ": " + error.message());
    Status status = writeMainFiles(folder);
    if (status.ok())
        status = writeAudioFiles(folder);
    if (status.ok())
        status = writeVideoOnly(folder);
    if (status.ok())
        status = writeSizeChange(folder);
    if (status.ok())
        status = writeRandomAndEmpty(folder);
    if (status.ok())
        status = writeLongClip(folder);
    if (status.ok())
        status = writeChannelLayoutFiles(folder);
    if (status.ok())
        status = writeRealWorldFiles(folder);
    if (status.ok())
        status = writeFlashBeep(folder);
    // The benchmark files come last and on request, so a failure in the basic set is reported
    // before they are started.
    if (status.ok() && bench == BenchMedia::Include)
        status = writeBenchMedia(folder);
    return status;
}

}  // namespace movira::test_media
