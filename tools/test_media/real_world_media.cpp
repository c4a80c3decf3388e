/*
 * Generates a set of awkward media files in a folder, encoding short synthetic streams and handing
 * them to the muxer. Most outputs are muxed directly into a pending file; the overlong Matroska
 * file is muxed to a scratch file, patched in memory and written out again. One status runs
 * through the steps, so the first failure skips the rest and is returned, while files finished
 * earlier stay in the folder.
 */
#include "tools/test_media/real_world_media.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tools/test_media/audio_encoder.h"
#include "tools/test_media/cover_encoder.h"
#include "tools/test_media/muxer.h"
#include "tools/test_media/pending_file.h"
#include "tools/test_media/subtitle_encoder.h"
#include "tools/test_media/video_encoder.h"

namespace movira::test_media {
namespace {

using Streams = std::vector<const EncodedStream*>;

constexpr int CaptureSeconds = 3;
// Long enough for a 30 s skip either way from the middle.
constexpr double LongSongSeconds = 70.0;
constexpr double ShortSoundSeconds = 0.6;
// Over before the waveform has a screenful of samples to draw.
constexpr double BlipSeconds = 0.2;
// Seconds that the Matroska file's declared duration claims beyond its streams.
constexpr double ExtraDeclaredSeconds = 2.0;

// Subtitles that go on after the last picture (second 1): more than the subtitle ring holds.
constexpr SubtitleCue LateSubtitles[] = {{1200, 1500}, {1500, 1800}, {1800, 2100},
                                         {2100, 2400}, {2400, 2700}, {2700, 3000}};

struct Capture {
    EncodedStream video;
    EncodedStream audio;
};

// Encodes 75 pictures and a tone of the same 3 s. The headers are repeated in the streams because
// the transport and program streams these go into have no global place for them.
Status encodeCapture(const char* audioEncoder, Capture& capture)
{
    Status status = encodeVideo({.frameCount = CaptureSeconds * FramesPerSecond, .globalHeader = false}, capture.video);
    if (status.ok())
        status = encodeTone({.encoder = audioEncoder, .seconds = CaptureSeconds, .globalHeader = false}, capture.audio);
    return status;
}

// Broadcast and camcorder captures: timestamps that start seconds (or over an hour) after zero.
Status writeLateStarts(const std::filesystem::path& folder)
{
    // The two captures differ only in the audio codec: AAC for the transport streams, MP2 for the
    // program streams.
    Capture ts, ps;
    Status status = encodeCapture("aac", ts);
    if (status.ok())
        status = encodeCapture("mp2", ps);
    // These lists hold addresses inside the captures, so ts and ps must outlive every write below.
    // Building them before the status check is fine, as they are used only on success.
    const Streams tsStreams{&ts.video, &ts.audio};
    const Streams psStreams{&ps.video, &ps.audio};
    if (status.ok())
        status = writeContainer(folder / "late_start.ts", "mpegts", tsStreams, {{"output_ts_offset", "10"}});
    // The offset is in seconds: 3725 is 1 h 2 min 5 s. The packets are the same as in the previous
    // file, since the muxer works on clones.
    if (status.ok())
        status = writeContainer(folder / "hour_in.ts", "mpegts", tsStreams, {{"output_ts_offset", "3725"}});
    if (status.ok())
        status = writeContainer(folder / "late_start.mpg", "mpeg", psStreams, {{"output_ts_offset", "10"}});
    // The program stream muxer's own preload starts the timestamps at 0.5 s.
    if (status.ok())
        status = writeContainer(folder / "half_second.mpg", "mpeg", psStreams);
    return status;
}

// An elementary stream has no index and no duration.
Status writeRawStream(const std::filesystem::path& folder)
{
    EncodedStream video;
    // A raw stream has no container header, so the decoder's parameter sets must travel among the
    // pictures.
    Status status = encodeVideo({.frameCount = CaptureSeconds * FramesPerSecond, .globalHeader = false}, video);
    return status.ok() ? writeContainer(folder / "raw.h264", "h264", Streams{&video}) : status;
}

Status writeSongs(const std::filesystem::path& folder)
{
    EncodedStream shortSound, blip, song, cover;
    // At 8000 Hz, 0.6 s is 4800 samples and the 0.2 s blip below is 1600.
    Status status = encodeTone({.encoder = "pcm_s16le",
                                .sampleRate = 8000,
                                .seconds = ShortSoundSeconds,
                                .globalHeader = false},
                               shortSound);
    if (status.ok())
        status = encodeTone({.encoder = "pcm_s16le", .sampleRate = 8000, .seconds = BlipSeconds, .globalHeader = false},
                            blip);
    if (status.ok())
        status = encodeTone({.encoder = "libmp3lame",
                             .sampleRate = 8000,
                             .seconds = LongSongSeconds,
                             .globalHeader = false,
                             .bitRate = 8000},
                            song);
    if (status.ok())
        status = encodeCover(cover);
    if (status.ok())
        status = writeContainer(folder / "short_sound.wav", "wav", Streams{&shortSound});
    if (status.ok())
        status = writeContainer(folder / "blip.wav", "wav", Streams{&blip});
    // The song stays stream 0 and the cover stream 1, whatever order their packets are written in.
    if (status.ok())
        status = writeContainer(folder / "long_cover.mp3", "mp3", Streams{&song, &cover});
    return status;
}

Status writeLateSubtitles(const std::filesystem::path& folder)
{
    EncodedStream video, subtitles;
    // 25 pictures fill one second, the last starting at 0.96 s, so even the first cue at 1200 ms
    // comes after the video has ended.
    VideoSettings settings{.frameCount = FramesPerSecond};
    Status status = encodeVideo(settings, video);
    // The subtitles need the video's size to place their bitmaps, hence the named settings.
    if (status.ok())
        status = encodeSubtitles(LateSubtitles, settings.width, settings.height, subtitles);
    return status.ok() ? writeContainer(folder / "subs_after_pictures.mkv", "matroska", Streams{&video, &subtitles})
                       : status;
}

// The same pictures, each lasting a whole second.
Status writeOneFps(const std::filesystem::path& folder)
{
    EncodedStream video;
    Status status = encodeVideo({.frameCount = CaptureSeconds}, video);
    // Only the unit changes, not the timestamps: the picture with timestamp 1 moves from 40 ms to
    // 1 s, so three pictures last three seconds.
    video.timeBase = {1, 1};
    return status.ok() ? writeContainer(folder / "one_fps.mp4", "mp4", Streams{&video}) : status;
}

// Rewrites the Segment's Duration element (an 8-byte big-endian float of milliseconds).
Status claimLongerDuration(std::vector<char>& bytes)
{
    const char durationElement[] = {'\x44', '\x89', '\x88'};
    auto found = std::search(bytes.begin(), bytes.end(), std::begin(durationElement), std::end(durationElement));
    // Three matched bytes and eight of value must be there. A failed search returns the end,
    // giving a distance of 0, so this one test covers both a missing and a cut-off element.
    if (std::distance(found, bytes.end()) < 11)
        return Status::failure("no Matroska duration element");
    char* value = &*found + 3;
    double milliseconds = 0.0;
    // The file stores the float big-endian, so its bytes are reversed for a little-endian host and
    // reversed back after the change. The element keeps its size, so nothing else in the file
    // moves.
    std::reverse(value, value + 8);
    std::memcpy(&milliseconds, value, 8);
    // Two seconds of video declared as 2000 ms become 4000 ms.
    milliseconds += ExtraDeclaredSeconds * 1000.0;
    std::memcpy(value, &milliseconds, 8);
    std::reverse(value, value + 8);
    return {};
}

Status writeOverlongDuration(const std::filesystem::path& folder)
{
    EncodedStream video;
    Status status = encodeVideo({.frameCount = 2 * FramesPerSecond}, video);
    // Never committed: this object serves only as a scratch file, which its destructor removes
    // whether the steps below succeed or fail.
    PendingFile written(folder / "long_duration.mkv.full");
    if (status.ok())
        status = muxStreams(written.temporaryPath(), "matroska", Streams{&video});
    std::vector<char> bytes;
    if (status.ok())
        status = readFile(written.temporaryPath(), bytes);
    if (status.ok())
        status = claimLongerDuration(bytes);
    // The patched bytes get a pending file of their own, so the final name never shows the
    // unpatched duration.
    return status.ok() ? writeFileAtomically(folder / "long_duration.mkv", bytes) : status;
}

}  // namespace

Status writeRealWorldFiles(const std::filesystem::path& folder)
{
    Status status = writeLateStarts(folder);
    if (status.ok())
        status = writeRawStream(folder);
    if (status.ok())
        status = writeSongs(folder);
    if (status.ok())
        status = writeLateSubtitles(folder);
    if (status.ok())
        status = writeOneFps(folder);
    if (status.ok())
        status = writeOverlongDuration(folder);
    return status;
}

}  // namespace movira::test_media
