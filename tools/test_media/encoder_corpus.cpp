/*
 * Builds a folder of short clips from a table of encoder and container pairs, then makes further
 * files from some of them by editing the finished bytes. Each table row is encoded in memory and
 * written by writeRecording; the edits walk the RIFF chunks to find what to remove or change. The
 * damaged copies come last, because they are taken from whatever files the folder holds by then. A
 * single status runs through all the stages, so after a failure no further clip is written.
 */
#include "tools/test_media/encoder_corpus.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/test_media/audio_encoder.h"
#include "tools/test_media/damaged_set.h"
#include "tools/test_media/muxer.h"
#include "tools/test_media/pending_file.h"
#include "tools/test_media/test_picture.h"
#include "tools/test_media/video_encoder.h"

namespace movira::test_media {
namespace {

using Streams = std::vector<const EncodedStream*>;

// Short clips keep the corpus and its full decodes in the tests fast.
constexpr int ClipFrames = 2 * FramesPerSecond;
// Must agree with ClipFrames, or sound and pictures of a recording would end at different times.
constexpr double ClipSeconds = 2.0;
constexpr double LongerSoundSeconds = 3.0;
// The bytes a WAV header states beyond what the file holds.
constexpr std::uint32_t OverstatedBytes = 8;

struct PictureEncoder {
    const char* name;
    // Such a list only refers to its pairs and copying it doesn't copy them, so an entry must not
    // be used after the object it was written in is gone. The table in makeEncoderCorpus lives
    // through the loop that reads it.
    EncoderOptions options = {};
    int width = 176;  // QCIF: whole macroblocks for every codec here
    int height = 144;
};

Status encodePictures(const PictureEncoder& chosen, EncodedStream& stream)
{
    auto configure = [&chosen](AVCodecContext& context) {
        context.width = chosen.width;
        context.height = chosen.height;
        context.pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick per picture, which lets the picture number serve as its timestamp.
        context.time_base = {1, FramesPerSecond};
        context.framerate = {FramesPerSecond, 1};
        context.gop_size = FramesPerSecond;
        context.bit_rate = 400'000;
        context.thread_count = 1;
        context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    };
    CodecContextPtr encoder;
    Status status = openEncoder(chosen.name, configure, chosen.options, encoder);
    FramePtr frame;
    if (status.ok())
        status = allocatePicture(chosen.width, chosen.height, frame);
    for (int number = 0; status.ok() && number < ClipFrames; ++number) {
        // The encoder may still hold a reference to the last picture; this gives the frame a
        // buffer of its own then, so that drawing doesn't change a picture waiting to be encoded.
        status = checkAv(av_frame_make_writable(frame.get()), "making a video frame writable");
        if (!status.ok())
            break;
        drawTestPicture(*frame, number);
        frame->pts = number;
        status = encodeFrame(*encoder, frame.get(), stream);
    }
    if (status.ok())
        status = finishStream(*encoder, stream);
    // The inner messages don't all say which encoder failed, so its name goes in front.
    return status.ok() ? status : Status::failure(std::string(chosen.name) + ": " + status.error);
}

Status encodeSound(const char* encoder, int sampleRate, double seconds, EncodedStream& stream)
{
    Status status = encodeTone({.encoder = encoder, .sampleRate = sampleRate, .seconds = seconds}, stream);
    return status.ok() ? status : Status::failure(std::string(encoder) + ": " + status.error);
}

// One row of the corpus table. Trailing fields may be left out and then take the defaults given
// here.
struct Recording {
    const char* name;
    const char* format;
    PictureEncoder pictures;  // no name: sound only
    const char* sound;        // null: pictures only
    int sampleRate = 48000;
    MuxerOptions options = {};
};

Status writeRecording(const std::filesystem::path& folder, const Recording& recording)
{
    // The streams list holds pointers to these two, so they have to live until the container is
    // written.
    EncodedStream pictures, sound;
    Status status;
    Streams streams;
    // An empty pictures entry leaves the name null, which is how a sound-only row gets here.
    if (recording.pictures.name) {
        status = encodePictures(recording.pictures, pictures);
        streams.push_back(&pictures);
    }
    if (status.ok() && recording.sound) {
        status = encodeSound(recording.sound, recording.sampleRate, ClipSeconds, sound);
        streams.push_back(&sound);
    }
    return status.ok() ? writeContainer(folder / recording.name, recording.format, streams, recording.options) : status;
}

// Put together from the highest byte down, whatever the machine's own byte order: E8 03 00 00
// gives 3 * 256 + 232 = 1000. The unsigned cast keeps a byte such as E8 from being extended as a
// negative number.
std::uint32_t readLittleEndian32(const char* bytes)
{
    std::uint32_t value = 0;
    for (int index = 3; index >= 0; --index)
        value = value << 8 | static_cast<std::uint8_t>(bytes[index]);
    return value;
}

void writeLittleEndian32(char* bytes, std::uint32_t value)
{
    for (int index = 0; index < 4; ++index)
        bytes[index] = static_cast<char>(value >> (8 * index));
}

// The first chunk named `id` among the chunks from `at` on (RIFF's or a list's); -1 when none.
std::ptrdiff_t findChunk(const std::vector<char>& bytes, std::size_t at, const char* id)
{
    // A chunk starts with a four-byte name and a four-byte size, so fewer than eight remaining
    // bytes can't hold another one.
    while (at + 8 <= bytes.size()) {
        // The result is the offset of the chunk's name; its size field is 4 bytes further on and
        // its data 8.
        if (std::memcmp(&bytes[at], id, 4) == 0)
            return static_cast<std::ptrdiff_t>(at);
        std::uint32_t size = readLittleEndian32(&bytes[at + 4]);
        // The stated size leaves out the chunk header and the padding byte after odd data: a size
        // of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return -1;
}

// An AVI whose recording was stopped before its index was written: every frame is there, the
// header's frame count too, but not the index at the end.
Status dropAviIndex(std::vector<char>& bytes)
{
    // Skips "RIFF", the file size and the form type, four bytes each. The search then steps over
    // whole lists, frames included, by their sizes.
    constexpr std::size_t FirstChunk = 12;
    std::ptrdiff_t index = findChunk(bytes, FirstChunk, "idx1");
    if (index < 0)
        return Status::failure("no AVI index to drop");
    // Cuts from the index's name to the end of the file, so anything stored after the index goes
    // as well.
    bytes.resize(static_cast<std::size_t>(index));
    // The RIFF size doesn't count its own first 8 bytes: a file cut to 1000 bytes states 992. With
    // the old size left in, the header would promise data that is gone.
    writeLittleEndian32(&bytes[4], static_cast<std::uint32_t>(bytes.size() - 8));
    return {};
}

// A WAV whose header states a few bytes more than it holds, as some recorders write it: every
// sample is there.
Status overstateWave(std::vector<char>& bytes)
{
    constexpr std::size_t FirstChunk = 12;
    std::ptrdiff_t data = findChunk(bytes, FirstChunk, "data");
    if (data < 0)
        return Status::failure("no WAV data chunk");
    char* size = &bytes[static_cast<std::size_t>(data) + 4];
    writeLittleEndian32(size, readLittleEndian32(size) + OverstatedBytes);
    // The data chunk lies inside the RIFF chunk, so the outer size grows by the same 8 bytes and
    // the two stay consistent with each other.
    writeLittleEndian32(&bytes[4], readLittleEndian32(&bytes[4]) + OverstatedBytes);
    return {};
}

// The edit changes the bytes in place and returns a Status. When it fails, no target is written,
// and the source stays untouched either way.
template <typename Edit>
Status writeEdited(const std::filesystem::path& source, const std::filesystem::path& target, Edit edit)
{
    std::vector<char> bytes;
    Status status = readFile(source, bytes);
    if (status.ok())
        status = edit(bytes);
    return status.ok() ? writeFileAtomically(target, bytes) : status;
}

// Matroska whose sound goes on a second after the last picture.
Status writeUnequalStreams(const std::filesystem::path& path)
{
    EncodedStream pictures, sound;
    Status status = encodeVideo({.frameCount = ClipFrames}, pictures);
    if (status.ok())
        status = encodeSound("aac", 48000, LongerSoundSeconds, sound);
    return status.ok() ? writeContainer(path, "matroska", Streams{&pictures, &sound}) : status;
}

}  // namespace

Status makeEncoderCorpus(const std::filesystem::path& folder)
{
    const std::filesystem::path target = folder / "encoders";
    std::error_code error;
    // Creates the parent folder along with this one, so a single call covers both.
    std::filesystem::create_directories(target / "damaged", error);
    if (error)
        return Status::failure("cannot create " + target.string() + ": " + error.message());
    // The columns are file name, container, picture encoder, sound encoder and sample rate. The
    // last row is only raw material for overstated.wav.
    const Recording recordings[] = {
        {"vorbis.ogg", "ogg", {}, "libvorbis"},
        {"opus.opus", "opus", {}, "libopus"},
        {"theora.ogv", "ogg", {"libtheora"}, "libvorbis"},
        {"flac.flac", "flac", {}, "flac", 44100},
        {"wmv.wmv", "asf", {"wmv2"}, "wmav2", 44100},
        {"mpeg1.mpg", "mpeg", {"mpeg1video"}, "mp2"},
        {"vp9.webm", "webm", {"libvpx-vp9", {{"deadline", "good"}, {"cpu-used", "5"}}}, "libopus"},
        {"mpeg4_mp3.avi", "avi", {"mpeg4"}, "libmp3lame", 44100},
        {"pcm.wav.full", "wav", {}, "pcm_s16le", 44100},
    };
    Status status;
    for (const Recording& recording : recordings)
        if (status.ok())
            status = writeRecording(target, recording);
    if (status.ok())
        status = writeEdited(target / "mpeg4_mp3.avi", target / "no_index.avi", dropAviIndex);
    if (status.ok())
        status = writeEdited(target / "pcm.wav.full", target / "overstated.wav", overstateWave);
    // Runs after a failure too, so the raw material isn't left behind, and before the walk below,
    // which would otherwise make damaged copies of it.
    std::filesystem::remove(target / "pcm.wav.full", error);
    if (status.ok())
        status = writeUnequalStreams(target / "unequal.mkv");
    // The walk doesn't enter subfolders and skips anything but regular files, so the damaged
    // folder it writes to is never read and no copy is damaged twice.
    for (const auto& entry : std::filesystem::directory_iterator(target, error))
        if (status.ok() && entry.is_regular_file())
            status = writeDamagedCopies(entry.path(), target / "damaged");
    return status;
}

}  // namespace movira::test_media
