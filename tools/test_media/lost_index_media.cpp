#include "tools/test_media/lost_index_media.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "tools/test_media/audio_encoder.h"
#include "tools/test_media/long_media.h"
#include "tools/test_media/muxer.h"
#include "tools/test_media/pending_file.h"
#include "tools/test_media/test_picture.h"
#include "tools/test_media/video_encoder.h"

namespace movira::test_media {
namespace {

constexpr int RecordingFrames = 8 * FramesPerSecond;
constexpr int SearchFrames = FramesPerSecond;
constexpr int ReferenceFrames = 2 * FramesPerSecond;
// The reference shows other pictures than the recording.
constexpr int ReferenceFirstFrame = 5000;
constexpr std::array<int, 3> CutPercents{30, 70, 95};
constexpr int SearchCutPercent = 70;
constexpr std::size_t ClusterBytes = 4096;
constexpr std::size_t ForeignBytes = 64 * 1024;

struct CameraSetting {
    const char* name;
    const char* encoder;
    const char* params;  // the encoder's own parameters (x264-params or x265-params)
    int width;
    int height;
    const char* audioEncoder;
    const char* container;
    const char* extension;
    bool grain = false;  // sensor grain on the pictures, as large as a camera's
};

// Like a camera: one key frame a second, constant bit rate, no psychovisual tuning.
constexpr const char* CameraX264 = "mbtree=0:bframes=2:keyint=25:min-keyint=25:scenecut=0:psy=0";

// A segment of the large recording: 120 full-HD pictures as large as a camera's at its high rate
// (the test pictures with sensor grain), its parameter sets before every key frame.
constexpr int LargeSegmentFrames = 120;
constexpr CameraSetting
    LargeSetting{.name = "large",
                 .encoder = "libx264",
                 .params = "qp=18:bframes=2:keyint=25:min-keyint=25:scenecut=0:psy=0:repeat-headers=1",
                 .width = 1920,
                 .height = 1080,
                 .audioEncoder = "aac",
                 .container = "mp4",
                 .extension = ".mp4",
                 .grain = true};

constexpr std::array<CameraSetting, 10> Settings{{
    {"h264_aac", "libx264", CameraX264, 320, 240, "aac", "mp4", ".mp4"},
    {"h264_inband", "libx264", "mbtree=0:bframes=2:keyint=25:min-keyint=25:scenecut=0:psy=0:repeat-headers=1", 320, 240,
     "aac", "mp4", ".mp4"},
    {"h265_aac", "libx265", "log-level=error:keyint=25:min-keyint=25:scenecut=0:frame-threads=1:pools=none", 320, 240,
     "aac", "mp4", ".mp4"},
    {"h264_pcm", "libx264", CameraX264, 320, 240, "pcm_s16le", "mov", ".mov"},
    {"h264_gen_320x240", "libx264", CameraX264, 320, 240, nullptr, "mp4", ".mp4"},
    {"h264_gen_640x360", "libx264", CameraX264, 640, 360, nullptr, "mp4", ".mp4"},
    {"h264_gen_1280x720", "libx264", CameraX264, 1280, 720, nullptr, "mp4", ".mp4"},
    // Settings the generated parameter sets must find too: CAVLC, a portrait phone picture at a constant
    // QP far from 26, and pictures of many slices that start inside a macroblock row.
    {"h264_gen_cavlc", "libx264", "mbtree=0:bframes=2:keyint=25:min-keyint=25:scenecut=0:psy=0:cabac=0", 320, 240,
     nullptr, "mp4", ".mp4"},
    {"h264_gen_720x1280_qp40", "libx264", "mbtree=0:bframes=2:keyint=25:min-keyint=25:scenecut=0:psy=0:qp=40", 720,
     1280, nullptr, "mp4", ".mp4"},
    {"h264_gen_slices", "libx264", "mbtree=0:bframes=2:keyint=25:min-keyint=25:scenecut=0:psy=0:slice-max-mbs=30", 640,
     360, nullptr, "mp4", ".mp4"},
}};

// Encoder settings beyond the recordings above, one second each, for the benchmark of the
// parameter set search: sizes up to 4K and portrait, CAVLC, QPs near and far from 26, several
// slices, no 8x8 transform, and a size outside the common ones that no search finds.
constexpr std::array<CameraSetting, 11> SearchSettings{{
    {"search_176x144_cavlc", "libx264", "mbtree=0:bframes=2:scenecut=0:psy=0:cabac=0", 176, 144, nullptr, "mp4", ".mp4",
     true},
    {"search_640x480_qp12", "libx264", "mbtree=0:bframes=2:scenecut=0:psy=0:qp=12", 640, 480, nullptr, "mp4", ".mp4",
     true},
    {"search_1280x720_main", "libx264", "mbtree=0:bframes=2:scenecut=0:psy=0:8x8dct=0", 1280, 720, nullptr, "mp4",
     ".mp4", true},
    {"search_1280x720_slices", "libx264", "mbtree=0:bframes=2:scenecut=0:psy=0:slices=4", 1280, 720, nullptr, "mp4",
     ".mp4", true},
    {"search_1920x1080", "libx264", "mbtree=0:bframes=2:scenecut=0:psy=0", 1920, 1080, nullptr, "mp4", ".mp4", true},
    {"search_1920x1080_crf", "libx264", "mbtree=0:bframes=2:scenecut=0:psy=0:crf=23", 1920, 1080, nullptr, "mp4",
     ".mp4", true},
    {"search_1080x1920_cavlc", "libx264", "mbtree=0:bframes=2:scenecut=0:psy=0:cabac=0", 1080, 1920, nullptr, "mp4",
     ".mp4", true},
    {"search_720x1280_qp40", "libx264", "mbtree=0:bframes=2:scenecut=0:psy=0:qp=40", 720, 1280, nullptr, "mp4", ".mp4",
     true},
    {"search_2704x1520_qp34", "libx264", "mbtree=0:bframes=2:scenecut=0:psy=0:qp=34", 2704, 1520, nullptr, "mp4",
     ".mp4", true},
    {"search_3840x2160_qp20", "libx264", "mbtree=0:bframes=2:scenecut=0:psy=0:qp=20", 3840, 2160, nullptr, "mp4",
     ".mp4", true},
    {"search_1000x600", "libx264", "mbtree=0:bframes=2:scenecut=0:psy=0", 1000, 600, nullptr, "mp4", ".mp4", true},
}};

// Sensor grain: every luma sample moved a little, differently in every picture, as a camera's
// pictures are; it makes them as costly to code as a camera's.
void addGrain(AVFrame& frame, int number)
{
    std::uint32_t state = 2463534242u + std::uint32_t(number) * 7919u;
    for (int row = 0; row < frame.height; ++row) {
        std::uint8_t* line = frame.data[0] + std::ptrdiff_t(row) * frame.linesize[0];
        for (int column = 0; column < frame.width; ++column) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            line[column] = std::uint8_t(std::clamp(int(line[column]) + int(state % 9) - 4, 0, 255));
        }
    }
}

Status encodePictures(const CameraSetting& setting, int firstFrame, int count, EncodedStream& stream)
{
    auto configure = [&setting](AVCodecContext& context) {
        context.width = setting.width;
        context.height = setting.height;
        context.pix_fmt = AV_PIX_FMT_YUV420P;
        context.time_base = {1, FramesPerSecond};
        context.framerate = {FramesPerSecond, 1};
        context.gop_size = FramesPerSecond;
        if (&setting != &LargeSetting)
            context.bit_rate = 400000 * std::max(1, setting.width / 320);
        context.thread_count = 1;
        context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    };
    const bool x265 = std::string(setting.encoder) == "libx265";
    CodecContextPtr encoder;
    Status status = openEncoder(setting.encoder, configure,
                                {{"preset", x265 ? "ultrafast" : "veryfast"},
                                 {x265 ? "x265-params" : "x264-params", setting.params}},
                                encoder);
    FramePtr frame;
    if (status.ok())
        status = allocatePicture(setting.width, setting.height, frame);
    for (int index = 0; status.ok() && index < count; ++index) {
        status = checkAv(av_frame_make_writable(frame.get()), "making a video frame writable");
        if (!status.ok())
            break;
        drawTestPicture(*frame, firstFrame + index);
        if (setting.grain)
            addGrain(*frame, index);
        frame->pts = index;
        status = encodeFrame(*encoder, frame.get(), stream);
    }
    if (status.ok())
        status = finishVideoStream(*encoder, stream);
    return status;
}

Status writeRecording(const CameraSetting& setting, int firstFrame, int frames, const std::filesystem::path& path)
{
    EncodedStream video;
    EncodedStream audio;
    Status status = encodePictures(setting, firstFrame, frames, video);
    std::vector<const EncodedStream*> streams{&video};
    if (status.ok() && setting.audioEncoder) {
        AudioSettings sound;
        sound.encoder = setting.audioEncoder;
        sound.seconds = double(frames) / FramesPerSecond;
        status = encodeTone(sound, audio);
        streams.push_back(&audio);
    }
    // The muxer's default: the index goes after the media data, as cameras write it.
    if (status.ok())
        status = writeContainer(path, setting.container, streams);
    return status;
}

Status writeCuts(const std::filesystem::path& intact, const std::string& stem, const char* extension,
                 std::span<const int> percents)
{
    std::vector<char> bytes;
    Status status = readFile(intact, bytes);
    for (int percent : percents) {
        if (!status.ok())
            break;
        const std::size_t kept = bytes.size() * std::size_t(percent) / 100;
        status = writeFileAtomically(intact.parent_path() / (stem + ".cut" + std::to_string(percent) + extension),
                                     std::span<const char>(bytes.data(), kept));
    }
    return status;
}

// A cluster of another file (here: bytes no media stream holds) put into the media data at a
// cluster boundary, as a recovery that guessed one cluster wrong writes it; the index is lost too.
Status writeForeignCluster(const std::filesystem::path& intact, const std::filesystem::path& target)
{
    std::vector<char> bytes;
    Status status = readFile(intact, bytes);
    if (!status.ok())
        return status;
    const std::size_t at = bytes.size() * 2 / 5 / ClusterBytes * ClusterBytes;
    std::vector<char> foreign(ForeignBytes);
    std::uint32_t state = 12345;
    for (char& byte : foreign) {
        state = state * 1103515245 + 12345;
        byte = char(state >> 24);
    }
    bytes.insert(bytes.begin() + std::ptrdiff_t(at), foreign.begin(), foreign.end());
    const std::size_t kept = bytes.size() * 95 / 100;
    return writeFileAtomically(target, std::span<const char>(bytes.data(), kept));
}

}  // namespace

Status makeLostIndexMedia(const std::filesystem::path& folder)
{
    const std::filesystem::path lost = folder / "lost_index";
    std::error_code error;
    std::filesystem::create_directories(lost, error);
    if (error)
        return Status::failure("cannot create " + lost.string());
    Status status;
    for (const CameraSetting& setting : Settings) {
        const std::filesystem::path intact = lost / (std::string(setting.name) + setting.extension);
        status = writeRecording(setting, 0, RecordingFrames, intact);
        if (status.ok())
            status = writeCuts(intact, setting.name, setting.extension, CutPercents);
        if (status.ok())
            status = writeRecording(setting, ReferenceFirstFrame, ReferenceFrames,
                                    lost / (std::string(setting.name) + ".reference" + setting.extension));
        if (!status.ok())
            return status;
    }
    return writeForeignCluster(lost / "h264_aac.mp4", lost / "h264_aac.foreign.mp4");
}

Status makeParameterSearchMedia(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Status::failure("cannot create " + folder.string());
    Status status;
    for (const CameraSetting& setting : SearchSettings) {
        const std::filesystem::path intact = folder / (std::string(setting.name) + setting.extension);
        status = writeRecording(setting, 0, SearchFrames, intact);
        if (status.ok())
            status = writeCuts(intact, setting.name, setting.extension, std::span(&SearchCutPercent, 1));
        if (!status.ok())
            return status;
    }
    return status;
}

Status makeLargeLostIndex(const std::filesystem::path& path, std::int64_t bytes)
{
    EncodedStream video, audio;
    Status status = encodePictures(LargeSetting, 0, LargeSegmentFrames, video);
    if (status.ok())
        status = encodeSegmentSound(audio);
    if (!status.ok())
        return status;
    std::int64_t segmentBytes = 0;
    for (const auto* stream : {&video, &audio})
        for (const auto& packet : stream->packets)
            segmentBytes += packet->size;
    const int repeats = int(bytes / std::max<std::int64_t>(1, segmentBytes)) + 1;
    status = writeLong(path, video, audio, repeats);
    if (!status.ok())
        return status;
    // The recording stops before its index is written: the file ends inside the media data.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error)
        std::filesystem::resize_file(path, size / 100 * 99, error);
    return error ? Status::failure("cannot cut " + path.string()) : Status{};
}

}  // namespace movira::test_media
