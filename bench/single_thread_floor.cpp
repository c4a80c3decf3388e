/*
 * Measures the CPU time of taking a whole file through decoding and, depending on the stage,
 * conversion and display. measureFloor reads packets in file order and hands each to its decoder;
 * the frames that come out go straight to a PictureSink or a SoundSink. Both sinks create what
 * they need when the first frame arrives, because its size or format decides the setup. A picture
 * that cannot be handled ends the run with ok false.
 */
#include "bench/single_thread_floor.h"

#include <SDL/SDL.h>

#include <cmath>
#include <memory>

#include "bench/bench_clock.h"
#include "bench/plain_decoding.h"
#include "engine/video/picture_scaler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace movira::bench {

namespace {

// The picture's aspect-correct place inside the output area.
SDL_Rect fitInto(int pictureWidth, int pictureHeight, int width, int height)
{
    // Tries the full height first: 1920x1080 in 800x600 would need a width of 1066, too much, so
    // the width becomes 800 and the height 450, placed at y = 75. Clearing the lowest bit keeps
    // the computed side even, as 4:2:0 chroma has half the luma's size.
    int w = static_cast<int>(std::lrint(static_cast<double>(height) * pictureWidth / pictureHeight)) & ~1;
    int h = height;
    if (w > width) {
        w = width;
        h = static_cast<int>(std::lrint(static_cast<double>(width) * pictureHeight / pictureWidth)) & ~1;
    }
    return SDL_Rect{static_cast<Sint16>((width - w) / 2), static_cast<Sint16>((height - h) / 2), static_cast<Uint16>(w),
                    static_cast<Uint16>(h)};
}

// What the player does with each picture past decoding, up to the stage measured.
class PictureSink {
public:
    PictureSink(FloorStage stage, int width, int height) : stage_(stage), width_(width), height_(height) {}
    // The overlay goes before the video subsystem it was created in. The screen surface is not
    // freed here, since SDL owns it.
    ~PictureSink()
    {
        sws_freeContext(scaler_);
        if (overlay_)
            SDL_FreeYUVOverlay(overlay_);
        if (stage_ == FloorStage::Overlay || stage_ == FloorStage::ScaledOverlay)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // A copy would free the same scaler and overlay a second time.
    PictureSink(const PictureSink&) = delete;
    PictureSink& operator=(const PictureSink&) = delete;

    bool take(const AVFrame& frame)
    {
        if (stage_ == FloorStage::Decode)
            return true;
        const SDL_Rect place = fitInto(frame.width, frame.height, width_, height_);
        const bool scaled = stage_ == FloorStage::ScaledOverlay;
        const int targetWidth = scaled ? place.w : frame.width;
        const int targetHeight = scaled ? place.h : frame.height;
        // Reuses the context while the parameters stay the same and replaces it when they change,
        // so the result must be stored back each time. Outside ScaledOverlay the sizes are equal
        // and only the pixel format is converted.
        scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                       targetWidth, targetHeight, AV_PIX_FMT_YUV420P,
                                       scaled ? ScaleFilter : SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler_)
            return false;
        return stage_ == FloorStage::Convert ? convertToBuffer(frame)
                                             : showAsOverlay(frame, place, targetWidth, targetHeight);
    }

private:
    bool convertToBuffer(const AVFrame& frame)
    {
        if (!picture_) {
            picture_.reset(av_frame_alloc());
            picture_->format = AV_PIX_FMT_YUV420P;
            picture_->width = frame.width;
            picture_->height = frame.height;
            if (av_frame_get_buffer(picture_.get(), 0) < 0)
                return false;
        }
        sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, picture_->data, picture_->linesize);
        return true;
    }

    bool showAsOverlay(const AVFrame& frame, SDL_Rect place, int overlayWidth, int overlayHeight)
    {
        if (!overlay_) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
                return false;
            // SDL's dummy driver defaults to 8 bits per pixel, which takes no YUV overlay.
            SDL_Surface* screen = SDL_SetVideoMode(width_, height_, 32, SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_HWACCEL);
            if (!screen)
                return false;
            overlay_ = SDL_CreateYUVOverlay(overlayWidth, overlayHeight, SDL_YV12_OVERLAY, screen);
            if (!overlay_)
                return false;
        }
        SDL_LockYUVOverlay(overlay_);
        // YV12 keeps V before U.
        uint8_t* planes[] = {overlay_->pixels[0], overlay_->pixels[2], overlay_->pixels[1]};
        // Swapped in the same way as the planes, so that each pitch stays with its plane.
        int pitches[] = {overlay_->pitches[0], overlay_->pitches[2], overlay_->pitches[1]};
        sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, pitches);
        SDL_UnlockYUVOverlay(overlay_);
        // Displayed only after unlocking. In the Overlay stage SDL stretches the picture to place;
        // in ScaledOverlay the overlay already has that size.
        SDL_DisplayYUVOverlay(overlay_, &place);
        return true;
    }

    const FloorStage stage_;
    const int width_;
    const int height_;
    SwsContext* scaler_ = nullptr;
    FramePtr picture_;
    SDL_Overlay* overlay_ = nullptr;
};

// Audio is decoded and converted to the device's 16-bit stereo in every stage, as in playback.
class SoundSink {
public:
    ~SoundSink()
    {
        swr_free(&converter_);
        av_freep(&buffer_);
    }

    void take(const AVFrame& frame)
    {
        if (!converter_) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            AVChannelLayout source{};
            av_channel_layout_copy(&source, &frame.ch_layout);
            const int made = swr_alloc_set_opts2(&converter_, &stereo, AV_SAMPLE_FMT_S16, frame.sample_rate, &source,
                                                 static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0,
                                                 nullptr);
            av_channel_layout_uninit(&source);
            if (made < 0 || swr_init(converter_) < 0)
                return;
        }
        // The sample rate stays the same, so the output needs room for the input's samples, here
        // with 256 more. Stereo at 16 bits takes 4 bytes a sample: 1024 samples give 1280 * 4 =
        // 5120 bytes. The buffer is reallocated only when too small.
        const int count = frame.nb_samples + 256;
        av_fast_malloc(&buffer_, &bufferSize_, count * 4);
        if (buffer_)
            swr_convert(converter_, &buffer_, count, const_cast<const uint8_t**>(frame.extended_data),
                        frame.nb_samples);
    }

private:
    SwrContext* converter_ = nullptr;
    uint8_t* buffer_ = nullptr;
    unsigned bufferSize_ = 0;
};

}  // namespace

FloorResult measureFloor(const std::string& path, FloorStage stage, int width, int height)
{
    FloorResult result;
    FormatContextPtr input = openProbedInput(path);
    if (!input)
        return result;
    const int videoIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    CodecContextPtr video = openSingleThreadDecoder(*input, videoIndex);
    CodecContextPtr audio = openSingleThreadDecoder(*input, audioIndex);
    if (!video)
        return result;

    PictureSink pictures(stage, width, height);
    SoundSink sound;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    // Read after the file and decoders are opened, so that their setup is not counted.
    const double cpuBefore = cpuSeconds();
    bool ok = true;
    // Sends the packet (null: the end) and takes every frame the decoder gives back.
    auto decode = [&](AVCodecContext* codec, const AVPacket* sent) {
        const bool isVideo = codec == video.get();
        if (!codec || avcodec_send_packet(codec, sent) < 0)
            return;
        // Takes frames until the decoder has no more to give, so that it can accept the next
        // packet.
        while (ok && avcodec_receive_frame(codec, frame.get()) >= 0) {
            if (isVideo) {
                // Read before the sink takes the picture, so creating the scaler and the overlay
                // counts towards the total but not towards this figure.
                if (result.pictures == 0)
                    result.firstPictureCpuSeconds = cpuSeconds() - cpuBefore;
                ok = pictures.take(*frame);
                ++result.pictures;
            } else {
                sound.take(*frame);
            }
            av_frame_unref(frame.get());
        }
    };
    while (ok && av_read_frame(input.get(), packet.get()) >= 0) {
        const int index = packet->stream_index;
        // Packets of other streams get a null codec, which decode ignores; a file without sound
        // therefore still runs.
        decode(index == videoIndex ? video.get() : index == audioIndex ? audio.get() : nullptr, packet.get());
        av_packet_unref(packet.get());
    }
    // Decoders can hold pictures back for reordering; the null packet makes them hand over the
    // rest, which would otherwise be missing from the count and the time.
    decode(video.get(), nullptr);
    decode(audio.get(), nullptr);
    result.cpuSeconds = cpuSeconds() - cpuBefore;
    result.ok = ok;
    return result;
}

}  // namespace movira::bench
