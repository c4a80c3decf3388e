/*
 * Writes a fixed set of benchmark videos into a folder, leaving out those that are already there.
 * Each row of a table gives the picture size, length, encoders and options of one file. For each,
 * a moving synthetic texture is encoded in memory, then a tone of the same length, and the two
 * streams are muxed together. Pictures come from a generator with a fixed seed, started anew for
 * each video.
 */
#include "tools/test_media/bench_media.h"

#include <cstdint>
#include <string>
#include <vector>

#include "tools/test_media/audio_encoder.h"
#include "tools/test_media/muxer.h"
#include "tools/test_media/video_encoder.h"

namespace movira::test_media {
namespace {

// One file to write. The sound encoder comes last with a default, so that only rows that differ
// need to name it.
struct BenchVideo {
    const char* name;
    const char* encoder;
    int width;
    int height;
    int seconds;
    int64_t bitRate;
    EncoderOptions options;
    const char* audioEncoder = "aac";
};

// A fixed pseudo-random sequence (xorshift), so that every run draws the same pictures.
class Noise {
public:
    uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    // Any nonzero start would do; from zero, the shifts and xors would give zero for ever.
    uint32_t state_ = 2463534242u;
};

// A still texture twice the picture's size; each picture shows a window of it that pans, plus fresh
// grain, as a camera moving over a detailed scene does.
class MovingTexture {
public:
    // luma_ is sized from width_ and height_, which works because they are declared, and so
    // initialised, before it.
    MovingTexture(int width, int height) : width_(2 * width), height_(2 * height), luma_(size_t(width_) * height_)
    {
        // The sum lies between 60 and 60 + 8 * 12 + 31 = 187, so the grain of up to 7 added in
        // draw() cannot overflow a byte.
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                luma_[size_t(y) * width_ + x] = uint8_t(60 + ((x / 7 + y / 5) % 9) * 12 + (noise_.next() & 31));
    }

    void draw(AVFrame& frame, int number)
    {
        // The frame must have the size given to the constructor; the pan then stays below one
        // picture width and the window inside the texture. At a width of 1280, picture 213 is at
        // 1278 and picture 214 wraps to 1284 - 1280 = 4.
        const int panX = (number * 6) % (width_ - frame.width);
        const int panY = (number * 2) % (height_ - frame.height);
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* source = &luma_[size_t(y + panY) * width_ + panX];
            // Rows are stepped by linesize, which may be larger than the width because of padding.
            uint8_t* row = frame.data[0] + int64_t(y) * frame.linesize[0];
            for (int x = 0; x < frame.width; ++x)
                row[x] = uint8_t(source[x] + (noise_.next() & 7));
        }
        // The two colour planes have half the size in both directions, so every second texture
        // sample is used. The shift of 64 or 128 samples makes them differ from each other; near
        // the right edge it can run into the next texture row, which still exists because the
        // window's last sampled row is never the texture's last.
        for (int plane : {1, 2}) {
            for (int y = 0; y < frame.height / 2; ++y) {
                const uint8_t* source = &luma_[size_t(2 * y + panY) * width_ + panX + plane * 64];
                uint8_t* row = frame.data[plane] + int64_t(y) * frame.linesize[plane];
                for (int x = 0; x < frame.width / 2; ++x)
                    row[x] = uint8_t(96 + source[2 * x] / 4);
            }
        }
    }

private:
    const int width_;
    const int height_;
    std::vector<uint8_t> luma_;
    Noise noise_;
};

Status encodeTexture(const BenchVideo& video, EncodedStream& stream)
{
    auto configure = [&video](AVCodecContext& context) {
        context.width = video.width;
        context.height = video.height;
        context.pix_fmt = AV_PIX_FMT_YUV420P;
        context.time_base = {1, FramesPerSecond};
        context.framerate = {FramesPerSecond, 1};
        // A key frame at least every two seconds.
        context.gop_size = 2 * FramesPerSecond;
        context.bit_rate = video.bitRate;
        context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    };
    CodecContextPtr encoder;
    Status status = openEncoder(video.encoder, configure, video.options, encoder);
    FramePtr frame;
    if (status.ok())
        status = allocatePicture(video.width, video.height, frame);
    MovingTexture texture(video.width, video.height);
    for (int number = 0; status.ok() && number < video.seconds * FramesPerSecond; ++number) {
        // One frame serves for all pictures, but the encoder may still hold a reference to the
        // previous one; its buffers are then replaced before drawing, so that a picture waiting to
        // be encoded is not overwritten.
        status = checkAv(av_frame_make_writable(frame.get()), "making a video frame writable");
        if (!status.ok())
            break;
        texture.draw(*frame, number);
        frame->pts = number;
        status = encodeFrame(*encoder, frame.get(), stream);
    }
    if (status.ok())
        status = finishStream(*encoder, stream);
    return status;
}

Status writeBenchVideo(const std::filesystem::path& folder, const BenchVideo& video)
{
    EncodedStream pictures, sound;
    Status status = encodeTexture(video, pictures);
    // Only encoder and length are set; rate, layout and bit rate keep the defaults of
    // AudioSettings.
    if (status.ok())
        status = encodeTone({.encoder = video.audioEncoder, .seconds = double(video.seconds)}, sound);
    if (!status.ok())
        return Status::failure(std::string(video.name) + ": " + status.error);
    const std::vector<const EncodedStream*> streams{&pictures, &sound};
    return writeContainer(folder / video.name, "mp4", streams);
}

}  // namespace

Status writeBenchMedia(const std::filesystem::path& folder)
{
    const BenchVideo videos[] = {
        {"bench_1080p_camera.mp4", "libx264", 1920, 1080, 20, 6'000'000, {{"preset", "veryfast"}}},
        {"bench_720p_camera.mp4", "libx264", 1280, 720, 18, 3'000'000, {{"preset", "veryfast"}}},
        {"bench_480p_mpeg4.avi", "mpeg4", 854, 480, 9, 1'500'000, {}, "libmp3lame"},
        {"bench_2160p_h264.mp4", "libx264", 3840, 2160, 10, 20'000'000, {{"preset", "veryfast"}}},
        {"bench_2160p_hevc.mp4",
         "libx265",
         3840,
         2160,
         10,
         12'000'000,
         {{"preset", "ultrafast"}, {"x265-params", "log-level=error"}}},
    };
    for (const BenchVideo& video : videos) {
        // Files are recognised by name alone, so a changed size or bit rate in the table takes
        // effect only after the old file is deleted.
        if (std::filesystem::exists(folder / video.name))
            continue;
        // The first failure ends the run; files finished before it stay and are skipped next time.
        Status status = writeBenchVideo(folder, video);
        if (!status.ok())
            return status;
    }
    return Status{};
}

}  // namespace movira::test_media
