#include "engine/player_controller.h"

#include <SDL/SDL.h>

#include <cmath>
#include <cstdio>
#include <chrono>
#include <cstdlib>

#include "engine/audio_output.h"
#include "engine/av_headers.h"
#include "engine/demuxer.h"
#include "engine/input_opener.h"

namespace movira {

namespace {

constexpr int64_t MicrosecondsPerSecond = 1'000'000;
constexpr Uint32 SdlSubsystems = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO;
// How long stopping waits for an open to give up before leaving it to end on its own.
constexpr std::chrono::milliseconds OpenCancelLimit{100};

std::atomic<bool> sdlInitialised{false};

int64_t durationSeconds(const PlaybackState* playback)
{
    return playback && playback->input ? playback->input->duration / MicrosecondsPerSecond : 0;
}

}  // namespace

int initSdl()
{
    if (sdlInitialised)
        return 1;
    if (SDL_WasInit(SdlSubsystems) == 0 && SDL_Init(SdlSubsystems) < 0) {
        std::fprintf(stderr, "SDL_Init failed:");
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return -1;
    }
    SDL_EventState(SDL_ACTIVEEVENT, SDL_IGNORE);
    SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    SDL_EventState(SDL_USEREVENT, SDL_IGNORE);
    sdlInitialised = true;
    return 1;
}

PlayerController::PlayerController() = default;

PlayerController::~PlayerController()
{
    stop();
}

void PlayerController::setOutputWindow(unsigned long window)
{
    // setenv copies the text, unlike putenv, so no buffer has to outlive the controller.
    char text[32];
    std::snprintf(text, sizeof text, "%lu", window);
    setenv("SDL_WINDOWID", text, 1);
    initSdl();
}

void PlayerController::setWindowSizeQuery(WindowSizeQuery query)
{
    windowSize_ = std::move(query);
}

void PlayerController::setPositionCallback(PositionCallback callback, void* userData)
{
    positionCallback_ = callback;
    positionUserData_ = userData;
}

int PlayerController::open(const std::string& path, DisplayMode mode)
{
    beginOpen(path, mode, {});
    if (opener_)
        opener_->wait();
    return finishOpen();
}

void PlayerController::beginOpen(const std::string& path, DisplayMode mode, std::function<void()> opened)
{
    // A path whose opening failed is tried again rather than reported as open.
    const bool samePath = path == path_;
    if (samePath && (playback_ || opener_)) {
        if (playback_ && opened)
            opened();
        return;
    }
    if (!path_.empty())
        stop();
    path_ = path;
    initSdl();
    opener_ = std::make_unique<InputOpener>(path, mode, std::move(opened));
}

int PlayerController::finishOpen()
{
    if (!opener_)
        return playback_ ? 1 : -1;
    if (!opener_->isDone())
        return 0;
    std::unique_ptr<PlaybackState> playback;
    int result = opener_->take(playback);
    opener_.reset();
    if (result == 1) {
        sync_ = SyncState::create(*playback, &PlayerController::onEnginePosition, this);
        if (!sync_)
            result = -1;
    }
    if (result == 1)
        playback_ = std::move(playback);
    else
        PlaybackState::close(playback);
    report(0.0, static_cast<double>(durationSeconds(playback_.get())));
    return result;
}

void PlayerController::resume()
{
    if (!playback_)
        return;
    paused_ = false;
    const bool ended = playback_->ended;
    if (ended)
        joinEndedWorker();
    playback_->abortRequest = false;
    playback_->subtitleQueue.clearAbort();
    playback_->videoQueue.clearAbort();
    playback_->audioQueue.clearAbort();
    playback_->paused = false;
    startPlayback(ended);
}

void PlayerController::play()
{
    if (!playback_)
        return;
    const bool ended = playback_->ended;
    if (ended)
        joinEndedWorker();
    playback_->subtitleQueue.clearAbort();
    playback_->videoQueue.clearAbort();
    playback_->audioQueue.clearAbort();
    startPlayback(ended);
}

void PlayerController::pause()
{
    // Before the worker runs too: playback then starts paused.
    if (!playback_)
        return;
    paused_ = true;
    if (playback_)
        playback_->paused = true;
    if (audioOutput_)
        audioOutput_->paused = true;
}

void PlayerController::setVolume(int volume)
{
    if (audioOutput_)
        audioOutput_->volume = std::clamp(volume, 0, VolumeMax);
}

void PlayerController::redrawPicture()
{
    if (videoOutput_ && playback_)
        videoOutput_->redraw();
}

void PlayerController::joinEndedWorker()
{
    if (worker_.joinable())
        worker_.join();
}

void PlayerController::startPlayback(bool ended)
{
    {
        std::lock_guard lock(reportMutex_);
        endReported_ = false;
    }
    if (!audioOutput_) {
        audioOutput_ = std::make_unique<AudioOutput>();
        audioOutput_->configure(*playback_, *sync_);
    }
    if (!videoOutput_) {
        videoOutput_ = std::make_unique<VideoOutput>(windowSize_);
        shareDeviceFormat();
        videoOutput_->configure(*playback_, *sync_);
    }
    if (ended)
        restartFromTheBeginning();
    if (!worker_.joinable())
        worker_ = std::thread([this] { runWorker(); });
    if (ended) {
        // The worker closed the device and stopped the video threads at the end.
        audioOutput_->configure(*playback_, *sync_);
        audioOutput_->paused = paused_.load();
        shareDeviceFormat();
        videoOutput_->configure(*playback_, *sync_);
    } else {
        audioOutput_->paused = paused_.load();
    }
    silenceUnplayableAudio();
}

// The decoders drained at the end and the clocks still show it. A new serial in every queue makes
// the replay start afresh, as after a seek to the start (the reader rewinds the input); no engine
// thread runs at this point.
void PlayerController::restartFromTheBeginning()
{
    const struct {
        PacketFifo& queue;
        int streamIndex;
    } queues[] = {
        {playback_->audioQueue, playback_->audioStreamIndex},
        {playback_->subtitleQueue, playback_->subtitleStreamIndex},
        {playback_->videoQueue, playback_->videoStreamIndex},
    };
    for (const auto& [queue, streamIndex] : queues) {
        if (streamIndex < 0)
            continue;
        queue.flush();
        queue.putFlushMarker();
    }
    // A seek requested after the end reports its own target.
    if (!playback_->seekRequest) {
        const int64_t start = playback_->input->start_time;
        sync_->resetExternalAfterSeek(0, start != AV_NOPTS_VALUE ? start : 0);
    }
}

// The waveform reads the samples in the format the device plays them.
void PlayerController::shareDeviceFormat()
{
    if (audioOutput_->hardwareBufferSize() <= 0)
        return;
    const AudioFormat& device = audioOutput_->deviceFormat();
    videoOutput_->setAudioFormat(device.channels, device.sampleRate);
}

// Without a device nothing would ever take the audio packets, and the reader would wait for them
// at the read-ahead bound and at the end of the file: the file plays on without sound.
void PlayerController::silenceUnplayableAudio()
{
    if (playback_->audioStreamIndex < 0 || audioOutput_->hardwareBufferSize() >= 0)
        return;
    av_log(nullptr, AV_LOG_WARNING, "No sound device could be opened: playback continues without sound.\n");
    playback_->audioQueue.abort();
    playback_->audioQueue.flush();
}

int PlayerController::runWorker()
{
    running_ = true;
    const int result = readLoop(*playback_, *sync_, buffering_);
    if (playback_->ended) {
        drainPictures();
        reportEnd();
    }
    playback_->subtitleQueue.abort();
    playback_->videoQueue.abort();
    playback_->audioQueue.abort();
    if (audioOutput_)
        closeAudioDevice();
    if (videoOutput_)
        videoOutput_->stopThreads();
    running_ = false;
    return result;
}

// Lets the refresh show the pictures still queued before the video threads stop. Paused, the
// refresh shows nothing, and resume or play would wait for this worker forever: the end comes
// without those pictures.
void PlayerController::drainPictures()
{
    const PacketFifo& queue = playback_->videoQueue;
    if (queue.packetCount() != 0 || !videoOutput_ || playback_->abortRequest)
        return;
    while (!queue.isAborted() && videoOutput_->hasPipeline() && videoOutput_->picturesPending()
           && !playback_->paused) {
        SDL_Delay(1);
        if (playback_->abortRequest)
            return;
    }
}

// The audio callback and the refresh may still be reporting the last moments; once the end is
// reported, nothing they report may move the position back until playback starts again.
void PlayerController::reportEnd()
{
    const int64_t duration = durationSeconds(playback_.get());
    std::lock_guard lock(reportMutex_);
    endReported_ = true;
    if (lastReportedSecond_.exchange(duration) != duration)
        report(static_cast<double>(duration), 0.0);
}

// The callback may be waiting for an audio packet: the queue is aborted by now, and the wake lets
// it see that, so that closing the device can join SDL's audio thread.
void PlayerController::closeAudioDevice()
{
    SDL_PauseAudio(1);
    if (playback_)
        playback_->audioQueue.wake();
    SDL_CloseAudio();
}

void PlayerController::stop()
{
    if (opener_) {
        opener_->cancel(OpenCancelLimit);
        opener_.reset();
    }
    if (playback_)
        playback_->abortRequest = true;
    if (worker_.joinable())
        worker_.join();
    lastReportedSecond_ = -1;
    if (audioOutput_) {
        closeAudioDevice();
        audioOutput_->destroy();
        audioOutput_.reset();
    }
    if (videoOutput_) {
        videoOutput_->stopThreads();
        videoOutput_->destroy();
        videoOutput_.reset();
    }
    sync_.reset();
    PlaybackState::close(playback_);
    paused_ = false;
    if (sdlInitialised) {
        SDL_Quit();
        sdlInitialised = false;
    }
}

void PlayerController::report(double position, double duration)
{
    if (positionCallback_)
        positionCallback_(positionUserData_, position, duration);
}

void PlayerController::onEnginePosition(void* controller, double position, double)
{
    // A clock that is unknown or absurd names no second.
    if (!std::isfinite(position) || std::fabs(position) > 1e15)
        return;
    auto* self = static_cast<PlayerController*>(controller);
    const auto seconds = static_cast<int64_t>(position);
    std::lock_guard lock(self->reportMutex_);
    if (self->endReported_)
        return;
    if (self->lastReportedSecond_.exchange(seconds) != seconds)
        self->report(static_cast<double>(seconds), 0.0);
}

}  // namespace movira
