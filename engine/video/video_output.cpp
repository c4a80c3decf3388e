/*
 * Runs the picture side of a playback on three threads: subtitle decoding, video decoding and
 * refresh. configure builds or reuses the pipeline, display and sink, then starts whichever
 * threads are not there yet. Decoded pictures go through the sink into the pipeline's ring, and
 * the refresh thread takes them out at their time. The decoder's first picture waits until the
 * refresh has prepared the output. Teardown runs the other way: the queues are aborted, sleepers
 * woken and threads joined before anything they use is freed.
 */
#include "engine/video/video_output.h"

#include <cmath>

#include "engine/core/playback_state.h"
#include "engine/core/thread_name.h"
#include "engine/sub/subtitle_decoder.h"
#include "engine/sync/sync_state.h"
#include "engine/video/video_decoder.h"
#include "engine/video/video_refresh.h"

namespace movira {
namespace {

constexpr double DiscontinuousMaxFrameDuration = 10.0;
constexpr double ContinuousMaxFrameDuration = 3600.0;

// Formats whose timestamps may jump get the 10-second limit; all others, and a missing input, get
// an hour.
double maxFrameDuration(const PlaybackState& state)
{
    const AVFormatContext* input = state.input.get();
    const bool discontinuous = input && input->iformat && (input->iformat->flags & AVFMT_TS_DISCONT);
    return discontinuous ? DiscontinuousMaxFrameDuration : ContinuousMaxFrameDuration;
}

}  // namespace

VideoOutput::VideoOutput(WindowSizeQuery windowSize) : windowSize_(std::move(windowSize)) {}

VideoOutput::~VideoOutput()
{
    destroy();
}

void VideoOutput::configure(PlaybackState& state, SyncState& sync)
{
    // This has to come before state_ is replaced, because stopThreads aborts the queues of the
    // record the threads are still running on. The same record again keeps its threads and
    // pipeline.
    if (state_ && state_ != &state) {
        stopThreads();
        if (pipeline_)
            pipeline_->forgetLinks();
        release();
    }
    state_ = &state;
    sync_ = &sync;
    const WindowSize window = windowSize_ ? windowSize_() : WindowSize{};
    if (!pipeline_)
        pipeline_ = std::make_unique<VideoPipeline>(maxFrameDuration(state));
    pipeline_->link(state, sync);
    if (!display_) {
        display_ = std::make_unique<DisplayContext>(window);
    } else {
        // On a repeated configure the decoder and refresh threads may already be drawing. An
        // unchanged size leaves the surface alone.
        std::lock_guard lock(display_->lock);
        if (window.width != display_->window.width || window.height != display_->window.height) {
            display_->window = window;
            display_->surface.reopen = true;
        }
    }
    if (!sink_)
        sink_ = std::make_unique<VideoSink>(*display_);
    sink_->lastVisualisationTime = 0.0;
    const AVCodecContext* audio = state.audio.codec.get();
    // A format given through setAudioFormat wins over the codec's; 0 means that neither is known.
    display_->visualiser.channels = audioChannels_ ? audioChannels_ : audio ? audio->ch_layout.nb_channels : 0;
    display_->visualiser.sampleRate = audioSampleRate_ ? audioSampleRate_ : audio ? audio->sample_rate : 0;
    if (state.subtitleStreamIndex >= 0 && !subtitles_)
        subtitles_ = createSubtitleRing();
    else if (state.subtitleStreamIndex < 0)
        subtitles_.reset();
    startThreads();
}

// A thread that has ended but was not joined still counts as joinable, so it is not started again
// until stopThreads has joined it.
void VideoOutput::startThreads()
{
    PlaybackState& state = *state_;
    if (!subtitleThread_.joinable())
        subtitleThread_ = std::thread([this, &state] {
            nameThisThread("mv-subs");
            runSubtitleDecoder(state, subtitles_.get());
        });
    if (!refreshThread_.joinable()) {
        // Cleared before the thread exists: clearing it later could wipe out the thread's own
        // signal and leave the decoder waiting until the queue is aborted.
        pipeline_->outputPrepared = false;
        refreshThread_ = std::thread([this] {
            nameThisThread("mv-refresh");
            runRefresh();
        });
    }
    if (!videoThread_.joinable())
        videoThread_ = std::thread([this, &state] {
            nameThisThread("mv-video");
            runVideoDecoder(state, *pipeline_, *sink_);
        });
}

void VideoOutput::runRefresh()
{
    PlaybackState& state = *state_;
    const PacketFifo& queue = state.videoQueue;
    FrameTiming& timing = pipeline_->timing;
    PictureRing& pictures = pipeline_->pictures;
    prepareForThePictures();
    while (!queue.isAborted()) {
        // Paused, there is nothing to show but the one picture of a paused seek's single step.
        if (state.paused && !timing.stepPending()) {
            state.wake.wait([&] { return !state.paused || timing.stepPending() || queue.isAborted(); });
            continue;
        }
        double remaining = RefreshIdleWait;
        refreshVideo(state, *sink_, subtitles_.get(), pictures, timing, *sync_, remaining);
        // An empty ring waits for a picture, and a held first picture waits for the preroll count,
        // both for at most the remaining time. Otherwise the next picture is already there and
        // only its time has to come. With nothing remaining, the loop goes straight round.
        if (remaining > 0 && pictures.count() == 0)
            pictures.waitForSlot(queue, remaining);
        else if (remaining > 0 && timing.holdingFirst)
            pictures.waitForSlot(queue, remaining, PrerollPictures);
        else if (remaining > 0)
            pictures.waitUnlessAborted(queue, remaining);
    }
}

// The decoder needs many picture durations for the first picture (a key frame, and for most codecs
// a few pictures more before the first comes out); the refresh, with nothing to show before it,
// meanwhile opens the surface and makes the overlay and the scaler that picture needs.
void VideoOutput::prepareForThePictures()
{
    PlaybackState& state = *state_;
    if (AVStream* stream = state.video.stream)
        sink_->prepareFor(pipeline_->pictures, *stream->codecpar,
                          av_guess_sample_aspect_ratio(state.input.get(), stream, nullptr));
    // Set even without a video stream, and before the notify: a waiter woken earlier would find it
    // false and sleep on.
    pipeline_->outputPrepared = true;
    state.wake.notify();
}

void VideoOutput::stopThreads()
{
    const bool running = refreshThread_.joinable() || videoThread_.joinable() || subtitleThread_.joinable();
    // Without a running thread state_ is not touched, so destroying this object after destroy()
    // does not need the record any more.
    if (state_ && running) {
        state_->videoQueue.abort();
        state_->subtitleQueue.abort();
    }
    // Woken after the abort, so that a thread sleeping in the ring finds the queue aborted when it
    // looks again.
    if (pipeline_)
        pipeline_->pictures.wake();
    if (refreshThread_.joinable())
        refreshThread_.join();
    if (videoThread_.joinable())
        videoThread_.join();
    if (subtitles_)
        subtitles_->wake();
    if (subtitleThread_.joinable())
        subtitleThread_.join();
}

void VideoOutput::destroy()
{
    stopThreads();
    release();
}

void VideoOutput::release()
{
    pipeline_.reset();
    // The sink was built on *display_, so it goes before the display.
    sink_.reset();
    display_.reset();
    subtitles_.reset();
}

void VideoOutput::setAudioFormat(int channels, int sampleRate)
{
    // Kept here too, so that a format set before the display exists is applied by configure.
    audioChannels_ = channels;
    audioSampleRate_ = sampleRate;
    if (display_) {
        display_->visualiser.channels = channels;
        display_->visualiser.sampleRate = sampleRate;
    }
}

void VideoOutput::redraw()
{
    if (sink_ && state_)
        sink_->redrawLast(*state_);
}

void VideoOutput::windowResized()
{
    if (!display_ || !windowSize_)
        return;
    // The window is asked before the lock is taken, so the callback does not hold up drawing.
    const WindowSize window = windowSize_();
    std::lock_guard lock(display_->lock);
    display_->window = window;
    display_->surface.reopen = true;
}

bool VideoOutput::picturesPending() const
{
    // The ring alone would miss a picture whose packet is still in the decoder. Packets waiting in
    // the queue are not counted.
    return pipeline_ && (pipeline_->pictures.count() > 0 || pipeline_->decoding);
}

}  // namespace movira
