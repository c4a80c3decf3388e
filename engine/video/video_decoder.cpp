#include "engine/video/video_decoder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/av_handles.h"
#include "engine/core/cover_picture.h"
#include "engine/core/media_time.h"
#include "engine/core/playback_state.h"
#include "engine/sync/media_clock.h"
#include "engine/video/video_pipeline.h"
#include "engine/video/video_sink.h"

namespace movira {
namespace {

// One decoder and the thread's view of it.
class PictureDecoder {
public:
    PictureDecoder(PlaybackState& state, VideoPipeline& pipeline, VideoSink& sink)
        : state_(state), pipeline_(pipeline), sink_(sink), codec_(state.video.codec.get())
    {
        const AVRational rate = av_guess_frame_rate(state.input.get(), state.video.stream, nullptr);
        if (rate.num > 0 && rate.den > 0)
            pictureSeconds_ = av_q2d(av_inv_q(rate));
    }

    bool ready() const { return codec_ && frame_ && packet_; }
    void run();

private:
    void restartAfterFlush();
    // Decodes one packet and queues its pictures; false once the queue was aborted.
    bool decode(AVPacket* packet, int serial);
    int send(AVPacket* packet);
    // Queues every picture the decoder has ready; false once the queue was aborted.
    bool queueReadyPictures(int serial);
    // Calls the decoder and notes how long it took.
    template <typename Call>
    int timed(Call call);
    // Waits until the refresh has prepared the output for the first picture; false once the
    // queue was aborted.
    bool waitForTheOutput();
    // Seconds; NaN for a cover picture, which has no time of its own.
    double presentationTime(const AVFrame& frame);
    double followedByOneFrame(double pts, const AVFrame& frame);

    PlaybackState& state_;
    VideoPipeline& pipeline_;
    VideoSink& sink_;
    AVCodecContext* codec_;
    FramePtr frame_{av_frame_alloc()};
    PacketPtr packet_{av_packet_alloc()};
    bool drained_ = false;  // the end of the stream was sent; only a flush makes it take packets again
    // The time of the picture after the last one queued, for pictures without a timestamp (a raw
    // elementary stream has none): they follow one frame of the stream's rate apart from the
    // input's start, and go on across seeks, since the time of a byte position is not known.
    double nextPts_ = NAN;
    // For the refill mark: the picture duration (0 when the rate is unknown), and the longest one
    // call into the decoder took.
    double pictureSeconds_ = 0.0;
    double slowestDecode_ = 0.0;
};

void PictureDecoder::run()
{
    PacketFifo& queue = state_.videoQueue;
    for (;;) {
        // Paused, the decoder still fills the picture ring (unless it was resting at its refill mark,
        // which leaves enough), so that a resume finds the next pictures ready, and decodes on for
        // the one picture of a paused seek's single step; then it waits for the resume without
        // taking packets.
        state_.wake.wait([&] {
            return !state_.paused || pipeline_.timing.stepPending() || queue.isAborted() ||
                   pipeline_.pictures.count() < PictureRingLimit;
        });
        pipeline_.decoding = false;
        // Done with the last packet: the end-of-file drain waits for this.
        if (queue.packetCount() == 0)
            state_.wake.notify();
        int serial = 0;
        if (queue.get(packet_.get(), &serial, &pipeline_.decoding) < 0)
            break;
        if (isFlushMarker(*packet_)) {
            restartAfterFlush();
            continue;
        }
        const bool running = decode(packet_.get(), serial);
        av_packet_unref(packet_.get());
        if (!running)
            break;
    }
    pipeline_.decoding = false;
    if (!state_.abortRequest)
        avcodec_flush_buffers(codec_);
}

// After a seek: forget the old position's pictures, and let the refresh drop the ones still queued
// before the timing starts over.
void PictureDecoder::restartAfterFlush()
{
    avcodec_flush_buffers(codec_);
    drained_ = false;
    // A refresh that holds the first picture until more are decoded drops the old ones now.
    pipeline_.pictures.wake();
    pipeline_.pictures.waitUntilEmpty(state_.videoQueue);
    pipeline_.timing.lastPts = FrameTiming::NoPts;
    pipeline_.timing.lastDuration = 0.0;
    pipeline_.timing.frameTimer = secondsNow();
}

int PictureDecoder::send(AVPacket* packet)
{
    // The reader's end packets carry no payload (the queue may have given them an empty buffer).
    if (packet->size == 0) {
        if (drained_)
            return 0;
        drained_ = true;
        return avcodec_send_packet(codec_, nullptr);
    }
    int result = avcodec_send_packet(codec_, packet);
    if (result == AVERROR_EOF) {
        // More data after the end of the stream (the reader went on after a read error).
        avcodec_flush_buffers(codec_);
        drained_ = false;
        result = avcodec_send_packet(codec_, packet);
    }
    return result;
}

// A damaged packet is skipped; the pictures the decoder already holds still come out.
bool PictureDecoder::decode(AVPacket* packet, int serial)
{
    if (timed([&] { return send(packet); }) == AVERROR(EAGAIN)) {
        if (!queueReadyPictures(serial))
            return false;
        timed([&] { return send(packet); });
    }
    return queueReadyPictures(serial);
}

template <typename Call>
int PictureDecoder::timed(Call call)
{
    const double started = secondsNow();
    const int result = call();
    slowestDecode_ = std::max(slowestDecode_, secondsNow() - started);
    return result;
}

bool PictureDecoder::queueReadyPictures(int serial)
{
    const AVStream* stream = state_.video.stream;
    while (timed([&] { return avcodec_receive_frame(codec_, frame_.get()); }) >= 0) {
        AVFrame& frame = *frame_;
        frame.pts = frame.best_effort_timestamp;
        frame.sample_aspect_ratio = av_guess_sample_aspect_ratio(state_.input.get(), const_cast<AVStream*>(stream),
                                                                 &frame);
        const double pts = presentationTime(frame);
        const bool room = waitForTheOutput() &&
                          pipeline_.pictures.waitForRoom(state_.videoQueue,
                                                         pictureRefillMark(slowestDecode_, pictureSeconds_));
        if (room) {
            const PictureSlot& slot = pipeline_.pictures.writeSlot();
            sink_.queuePicture(pipeline_.pictures, frame, pts, frame.pkt_pos, serial);
            // Read by the decoder at each picture; the window's size may change while playing.
            if (slot.overlay)
                codec_->skip_loop_filter = loopFilterSkip(slot.overlay->h, frame.height);
        }
        av_frame_unref(&frame);
        if (!room)
            return false;
    }
    return true;
}

bool PictureDecoder::waitForTheOutput()
{
    const PacketFifo& queue = state_.videoQueue;
    // Once prepared, every later picture goes on without the shared signal's lock.
    if (!pipeline_.outputPrepared)
        state_.wake.wait([&] { return pipeline_.outputPrepared.load() || queue.isAborted(); });
    return !queue.isAborted();
}

double PictureDecoder::presentationTime(const AVFrame& frame)
{
    const AVStream* stream = state_.video.stream;
    if (frame.pts != AV_NOPTS_VALUE)
        return followedByOneFrame(double(frame.pts) * av_q2d(stream->time_base), frame);
    if (isCoverPicture(stream))
        return NAN;
    if (std::isnan(nextPts_)) {
        const int64_t start = state_.input->start_time;
        nextPts_ = start == AV_NOPTS_VALUE ? 0.0 : microsecondsToSeconds(start);
    }
    return followedByOneFrame(nextPts_, frame);
}

double PictureDecoder::followedByOneFrame(double pts, const AVFrame& frame)
{
    AVStream* stream = state_.video.stream;
    const AVRational rate = av_guess_frame_rate(state_.input.get(), stream, const_cast<AVFrame*>(&frame));
    nextPts_ = rate.num > 0 && rate.den > 0 ? pts + av_q2d(av_inv_q(rate)) : pts;
    return pts;
}

}  // namespace

int pictureRefillMark(double slowestDecodeSeconds, double pictureSeconds)
{
    if (!(pictureSeconds > 0))
        return PictureRingLimit - 1;
    const double covered = std::ceil(slowestDecodeSeconds / pictureSeconds) + 1;
    return covered < PictureRingLimit - 1 ? int(covered) : PictureRingLimit - 1;
}

AVDiscard loopFilterSkip(int shownHeight, int pictureHeight)
{
    const bool shrunkToAThird = shownHeight > 0 && int64_t{shownHeight} * 3 <= pictureHeight;
    return shrunkToAThird ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

void runVideoDecoder(PlaybackState& state, VideoPipeline& pipeline, VideoSink& sink)
{
    if (!state.video.stream)
        return;
    PictureDecoder decoder(state, pipeline, sink);
    if (decoder.ready())
        decoder.run();
}

}  // namespace movira
