#include "tests/engine/video_playback.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <tuple>
#include <utility>

#include "engine/core/cover_picture.h"
#include "engine/demux/input_opening.h"
#include "tools/test_media/test_picture.h"

namespace movira::test {
namespace {

using namespace std::chrono_literals;

int pictureNumber(const SDL_Overlay& overlay)
{
    AVFrame frame{};
    frame.width = overlay.w;
    frame.height = overlay.h;
    frame.format = AV_PIX_FMT_YUV420P;
    frame.data[0] = overlay.pixels[0];
    frame.linesize[0] = overlay.pitches[0];
    return test_media::readPictureNumber(frame);
}

// Cb and Cr at a pixel of a YV12 overlay, whose planes are Y, Cr, Cb.
std::pair<int, int> chromaAt(const SDL_Overlay& overlay, int x, int y)
{
    return {overlay.pixels[2][(y / 2) * overlay.pitches[2] + x / 2],
            overlay.pixels[1][(y / 2) * overlay.pitches[1] + x / 2]};
}

SDL_Color colourAt(SDL_Surface* surface, int x, int y)
{
    const int bytes = surface->format->BytesPerPixel;
    const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
    Uint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= Uint32(p[i]) << (8 * i);  // little-endian machine
    SDL_Color c{};
    SDL_GetRGB(value, surface->format, &c.r, &c.g, &c.b);
    return c;
}

// The generated subtitles are a 160 × 24 grey box with a 2-pixel black border at the bottom centre
// of a 320 × 240 picture, from (80, 208); on a smaller surface the picture and the box are scaled
// alike. Its border's top left and a point inside it, clear of the number blocks.
bool subtitleOnScreen(SDL_Surface* surface)
{
    if (!surface || surface->w <= 0 || surface->h <= 0 || surface->w > 320 || surface->h > 240)
        return false;
    const auto at = [surface](int x, int y) { return colourAt(surface, x * surface->w / 320, y * surface->h / 240); };
    const SDL_Color border = at(81, 209);
    const SDL_Color inside = at(84, 212);
    const bool dark = border.r < 40 && border.g < 40 && border.b < 40;
    const bool grey = inside.r > 90 && inside.r < 170 && inside.g > 90 && inside.g < 170;
    return dark && grey;
}

}  // namespace

void VideoPlayback::SetUp()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
}

void VideoPlayback::TearDown()
{
    stopFeeding();
    output_.reset();
    sync_.reset();
    PlaybackState::close(state_);
    SDL_Quit();
}

void VideoPlayback::open(const std::string& name, WindowSize window, DisplayMode mode)
{
    state_ = PlaybackState::create();
    ASSERT_TRUE(state_);
    ASSERT_EQ(openInput(*state_, std::string(MOVIRA_TEST_MEDIA_DIR) + "/" + name, mode), 1);
    // As the player does when playback starts: every queue takes packets.
    state_->subtitleQueue.clearAbort();
    state_->videoQueue.clearAbort();
    state_->audioQueue.clearAbort();
    sync_ = SyncState::create(*state_, &VideoPlayback::onPosition, this);
    ASSERT_TRUE(sync_);
    output_ = std::make_unique<VideoOutput>([window] { return window; });
    output_->configure(*state_, *sync_);
}

void VideoPlayback::onPosition(void* self, double)
{
    static_cast<VideoPlayback*>(self)->recordShownPicture();
}

// Called on the refresh thread as the video clock is set for the picture about to be shown; the
// screen still holds the previous picture.
void VideoPlayback::recordShownPicture()
{
    PictureRing& pictures = output_->pipeline()->pictures;
    if (pictures.count() == 0)
        return;
    const PictureSlot& slot = pictures.currentSlot();
    if (!shown_.empty()) {
        // The decoder may be replacing the surface for a new picture size.
        std::lock_guard lock(output_->display()->lock);
        shown_.back().subtitleOnScreen = subtitleOnScreen(output_->display()->surface.surface);
    }
    const SDL_Overlay& overlay = *slot.overlay;
    ShownPicture picture{slot.pts, slot.serial, pictureNumber(overlay), slot.width, slot.height, false};
    // Low in the picture, clear of the number blocks at its top.
    const int row = overlay.h * 3 / 4;
    const auto bar = test_media::barColumns(overlay.w, picture.number);
    // The bar may run off the right edge.
    const int barMiddle = bar.left + std::min(bar.width, overlay.w - bar.left) / 2;
    std::tie(picture.barBlue, picture.barRed) = chromaAt(overlay, barMiddle, row);
    std::tie(picture.besideBlue, picture.besideRed) = chromaAt(overlay,
                                                               (bar.left + bar.width + overlay.w / 4) % overlay.w, row);
    shown_.push_back(picture);
    ++shownCount_;
}

void VideoPlayback::startFeeding(int rewindAfterPictures)
{
    feeder_ = std::thread([this, rewindAfterPictures] { feed(rewindAfterPictures, 1); });
}

void VideoPlayback::startFeedingRepeated(int times)
{
    feeder_ = std::thread([this, times] { feed(0, times); });
}

void VideoPlayback::feed(int rewindAfterPictures, int times)
{
    AVPacket* packet = av_packet_alloc();
    for (int i = 0; i < times; ++i) {
        avformat_seek_file(state_->input.get(), -1, INT64_MIN, 0, INT64_MAX, 0);
        readAll(packet);
    }
    if (rewindAfterPictures > 0) {
        while (!stopFeeding_ && !rewindRequested_ && shownCount_ < rewindAfterPictures)
            std::this_thread::sleep_for(5ms);
        rewind();
        rewound_ = true;
        readAll(packet);
    }
    av_packet_free(&packet);
    queueEndPacketsUntilDrained();
}

void VideoPlayback::readAll(AVPacket* packet)
{
    const AVStream* video = state_->video.stream;
    const bool cover = isCoverPicture(video);
    while (!stopFeeding_ && av_read_frame(state_->input.get(), packet) >= 0) {
        if (packet->stream_index == state_->videoStreamIndex && !cover)
            state_->videoQueue.put(packet);
        else if (packet->stream_index == state_->subtitleStreamIndex)
            state_->subtitleQueue.put(packet);
        else
            av_packet_unref(packet);
    }
}

void VideoPlayback::rewind()
{
    avformat_seek_file(state_->input.get(), -1, INT64_MIN, 0, INT64_MAX, 0);
    for (PacketFifo* queue : {&state_->subtitleQueue, &state_->videoQueue}) {
        queue->flush();
        queue->putFlushMarker();
    }
}

void VideoPlayback::rewindNow()
{
    rewindRequested_ = true;
}

void VideoPlayback::queueEndPacketsUntilDrained()
{
    while (!stopFeeding_) {
        if (state_->videoStreamIndex >= 0) {
            AVPacket* end = av_packet_alloc();
            end->stream_index = state_->videoStreamIndex;
            state_->videoQueue.put(end);
            av_packet_free(&end);
        }
        std::this_thread::sleep_for(10ms);
        if (state_->videoQueue.byteSize() + state_->subtitleQueue.byteSize() == 0) {
            fed_ = true;
            return;
        }
    }
}

void VideoPlayback::playToEnd()
{
    while (!fed_ || output_->picturesPending())
        std::this_thread::sleep_for(5ms);
    output_->stopThreads();
}

void VideoPlayback::stopFeeding()
{
    stopFeeding_ = true;
    if (feeder_.joinable())
        feeder_.join();
}

}  // namespace movira::test
