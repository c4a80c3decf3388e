#include "engine/player/player_controller.h"

#include "engine/player/seek_request.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/audio/audio_output.h"
#include "engine/core/av_headers.h"
#include "engine/core/media_time.h"
#include "engine/core/playback_state.h"
#include "engine/core/thread_name.h"
#include "engine/demux/demuxer.h"
#include "engine/demux/input_opener.h"
#include "engine/sync/drift_averager.h"
#include "engine/sync/frame_timing.h"
#include "engine/sync/media_clock.h"
#include "engine/sync/sync_state.h"

namespace movira {

namespace {

// No timer subsystem: nothing uses SDL timers, and SDL 1.2 would run a thread that wakes every
// millisecond for them, playing or paused.
constexpr Uint32 SdlSubsystems = SDL_INIT_AUDIO | SDL_INIT_VIDEO;
// How long stopping waits for an open to give up before leaving it to end on its own.
constexpr std::chrono::milliseconds OpenCancelLimit{100};

std::atomic<bool> sdlInitialised{false};

// Starts SDL's audio and video once per process. When SDL cannot start, the reason is printed and
// playback goes on: the outputs' SDL calls then fail in their own ways, as without a device.
void initSdl()
{
    if (sdlInitialised)
        return;
    if (SDL_WasInit(SdlSubsystems) == 0 && SDL_Init(SdlSubsystems) < 0) {
        std::fprintf(stderr, "SDL_Init failed:");
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return;
    }
    SDL_EventState(SDL_ACTIVEEVENT, SDL_IGNORE);
    SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    SDL_EventState(SDL_USEREVENT, SDL_IGNORE);
    sdlInitialised = true;
}

}  // namespace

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

void PlayerController::setPositionCallback(PlayerReportCallback callback, void* userData)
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
        else
            sync_->firstPictureShown = [this] { report(PlayerReport::FirstPicture, 0.0, 0.0); };
    }
    if (result == 1)
        playback_ = std::move(playback);
    else
        PlaybackState::close(playback);
    furthestSecond_ = 0;
    report(PlayerReport::Opened, 0.0, knownDuration());
    return result;
}

void PlayerController::resume()
{
    if (!playback_)
        return;
    setPausedClocks(false);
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
    playback_->paused = true;
    setPausedClocks(true);
}

void PlayerController::setPaused(Paused paused)
{
    if (paused == Paused::Yes)
        pause();
    else
        resume();
}

void PlayerController::seekTo(int second, int range)
{
    if (!playback_)
        return;
    if (knownDuration() > 0)
        seekToSecond(*playback_, second);
    else
        movira::seekToShare(*playback_, double(second) / std::max(1, range));
    restartReaderAfterEnd();
}

void PlayerController::seekBy(double seconds)
{
    if (playback_ && sync_)
        seekRelative(*playback_, *sync_, seconds);
}

void PlayerController::seekToShare(double share)
{
    if (!playback_)
        return;
    movira::seekToShare(*playback_, share);
    restartReaderAfterEnd();
}

// The reader had returned at the end of the file: it has to run again to carry out a seek.
void PlayerController::restartReaderAfterEnd()
{
    if (!playback_->abortRequest && playback_->ended)
        play();
}

// The clocks stand still while the user pauses, so that a picture stepped to after a paused seek
// leaves them where it showed, and resume always sets them going again.
void PlayerController::setPausedClocks(bool paused)
{
    if (!sync_ || !playback_ || sync_->clocksPaused() == paused)
        return;
    if (paused)
        sync_->pauseClocks();
    else
        sync_->resumeClocks(playback_->readPauseResult);
}

// The input's duration in seconds; 0 when it gives none.
double PlayerController::knownDuration() const
{
    const int64_t duration = playback_ && playback_->input ? playback_->input->duration : 0;
    return duration > 0 ? microsecondsToSeconds(duration) : 0.0;
}

bool PlayerController::showsPictures() const
{
    return playback_ && playback_->displayMode == DisplayMode::Pictures;
}

bool PlayerController::isPaused() const
{
    return playback_ && playback_->paused;
}

bool PlayerController::isSeekPending() const
{
    return playback_ && playback_->seekRequest;
}

bool PlayerController::hasEnded() const
{
    return playback_ && playback_->ended;
}

PlaybackReadings PlayerController::readings() const
{
    PlaybackReadings readings;
    if (!playback_ || !sync_)
        return readings;
    const SyncState& sync = *sync_;
    readings.startTime = sync.startTime;
    readings.audioClock = sync.audioClock.read();
    readings.audioClockPts = sync.audioClock.pts();
    readings.videoClock = sync.videoClock.read();
    readings.videoClockPts = sync.videoClock.pts();
    readings.masterClock = sync.masterClock();
    readings.videoClockSerial = sync.videoClock.serial();
    readings.audioClockPaused = sync.audioClock.isPaused();
    readings.videoClockPaused = sync.videoClock.isPaused();
    readings.externalClockPaused = sync.externalClock.isPaused();
    readings.inputPaused = playback_->inputPaused;
    readings.videoQueueSerial = playback_->videoQueue.serial();
    if (const FrameTiming* timing = sync.frameTiming.load()) {
        readings.picturePipeline = true;
        readings.picturesDrawn = timing->drawnCount;
        readings.picturesLate = timing->lateCount;
        readings.drawnSerial = timing->drawnSerial;
    }
    readings.waveformWriteIndex = sync.sampleRing.writeIndex;
    const DriftAverager* averager = sync.averager.load();
    readings.audioCorrected = averager != nullptr;
    readings.audioCorrectedAgainstTheseClocks = averager && averager->syncState == &sync;
    return readings;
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

void PlayerController::outputResized()
{
    if (videoOutput_)
        videoOutput_->windowResized();
}

void PlayerController::joinEndedWorker()
{
    if (worker_.joinable())
        worker_.join();
}

// The reader starts first and reads the first packets while the sound device opens and the video
// threads start; the worker waits for both outputs to be configured before its end touches them.
// The device opens before the video threads start: opening it writes SDL's shared state (its error
// text, the audio lock) unguarded, and the refresh thread uses both.
void PlayerController::startPlayback(bool ended)
{
    {
        std::lock_guard lock(reportMutex_);
        endReported_ = false;
    }
    const bool configure = !audioOutput_ || ended;
    if (!audioOutput_)
        audioOutput_ = std::make_unique<AudioOutput>();
    if (!videoOutput_)
        videoOutput_ = std::make_unique<VideoOutput>(windowSize_);
    if (ended)
        restartFromTheBeginning();
    if (!worker_.joinable()) {
        outputsConfigured_ = false;
        worker_ = std::thread([this] {
            nameThisThread("mv-reader");
            runWorker();
        });
    }
    if (configure) {
        // Reconfigured after the end too: the worker closed the device and stopped the video threads.
        audioOutput_->configure(*playback_, *sync_);
        shareDeviceFormat();
        videoOutput_->configure(*playback_, *sync_);
    }
    silenceUnplayableAudio();
    outputsConfigured_ = true;
    playback_->wake.notify();
}

// The decoders drained at the end and the clocks still show it. A new serial in every queue makes
// the replay start afresh, as after a seek to the start; no engine thread runs at this point. The
// input is rewound and ended cleared here, before the new reader starts: a play or resume right
// after must find the playback running, not ended, or it would join the new reader.
void PlayerController::restartFromTheBeginning()
{
    rewindAfterEnd(*playback_);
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

void PlayerController::runWorker()
{
    running_ = true;
    readLoop(*playback_, *sync_, buffering_);
    // An input that ends at once may end before the window thread has configured the outputs.
    playback_->wake.wait([this] { return outputsConfigured_.load(); });
    if (playback_->ended) {
        drainPictures();
        reportEnd();
    }
    playback_->subtitleQueue.abort();
    playback_->videoQueue.abort();
    playback_->audioQueue.abort();
    if (audioOutput_)
        audioOutput_->closeDevice();
    if (videoOutput_)
        videoOutput_->stopThreads();
    running_ = false;
}

// Lets the refresh show the pictures still queued, and the last of them for its own duration,
// before the video threads stop. Paused, the refresh shows nothing, and resume or play would wait
// for this worker forever: the end comes without those pictures. The refresh and the decoder
// notify the wake signal when the last picture is drawn or the last packet is done with.
void PlayerController::drainPictures()
{
    const PacketFifo& queue = playback_->videoQueue;
    if (queue.packetCount() != 0 || !videoOutput_ || playback_->abortRequest || !sync_->movingPictures)
        return;
    auto interrupted = [this, &queue] {
        return queue.isAborted() || !videoOutput_->hasPipeline() || playback_->paused || playback_->abortRequest;
    };
    WakeSignal& wake = playback_->wake;
    wake.wait([&] { return interrupted() || !videoOutput_->picturesPending(); });
    const FrameTiming* timing = sync_->frameTiming.load();
    if (!timing || interrupted())
        return;
    const double lastPictureEnds = timing->frameTimer + std::min(timing->lastDuration.load(), timing->maxFrameDuration);
    const std::chrono::duration<double> untilTheEnd(lastPictureEnds - secondsNow());
    if (untilTheEnd.count() > 0)
        wake.waitFor(interrupted, untilTheEnd);
}

// The audio callback and the refresh may still be reporting the last moments; once the end is
// reported, nothing they report may move the position back until playback starts again. A file
// without a known duration ends where playback went furthest.
void PlayerController::reportEnd()
{
    const double duration = knownDuration();
    const double end = duration > 0 ? duration : static_cast<double>(furthestSecond_.load());
    std::lock_guard lock(reportMutex_);
    endReported_ = true;
    lastReportedSecond_ = static_cast<int64_t>(end);
    report(PlayerReport::Ended, end, 0.0);
}

void PlayerController::stop()
{
    if (opener_) {
        opener_->cancel(OpenCancelLimit);
        opener_.reset();
    }
    if (playback_)
        playback_->abortRequest = true;
    // Silent at once, while the threads are still being joined.
    if (audioOutput_)
        audioOutput_->silenced = true;
    if (worker_.joinable())
        worker_.join();
    lastReportedSecond_ = -1;
    if (audioOutput_) {
        audioOutput_->closeDevice();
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
    if (sdlInitialised) {
        SDL_Quit();
        sdlInitialised = false;
    }
}

void PlayerController::report(PlayerReport kind, double position, double duration)
{
    if (positionCallback_)
        positionCallback_(positionUserData_, kind, position, duration);
}

// Positions are kept inside the file: timestamps a little before the start (encoder priming) read
// as 0, and none goes past a known duration.
void PlayerController::onEnginePosition(void* controller, double position)
{
    // A clock that is unknown or absurd names no second.
    if (!std::isfinite(position) || std::fabs(position) > 1e15)
        return;
    auto* self = static_cast<PlayerController*>(controller);
    // The end is the end report's to show. A reading at or past the duration is no place playback
    // has reached: it is the target of a seek past the end, which lands on the last key picture.
    const double duration = self->knownDuration();
    if (duration > 0 && position >= duration)
        return;
    const int64_t seconds = std::max<int64_t>(0, static_cast<int64_t>(position));
    std::lock_guard lock(self->reportMutex_);
    if (self->endReported_)
        return;
    if (seconds > self->furthestSecond_)
        self->furthestSecond_ = seconds;
    if (self->lastReportedSecond_.exchange(seconds) != seconds)
        self->report(PlayerReport::Position, static_cast<double>(seconds), 0.0);
}

}  // namespace movira
