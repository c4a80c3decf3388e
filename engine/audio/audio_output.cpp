#include "engine/audio/audio_output.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/audio/audio_decoder.h"
#include "engine/audio/channel_fallback.h"
#include "engine/core/av_headers.h"
#include "engine/core/playback_state.h"
#include "engine/sync/drift_averager.h"
#include "engine/sync/media_clock.h"
#include "engine/sync/sync_state.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace movira {

namespace {

// Default layouts never name the stereo-downmix channels; a device must not be asked for them.
constexpr uint64_t DownmixChannels = AV_CH_STEREO_LEFT | AV_CH_STEREO_RIGHT;

uint64_t codecLayout(const AVCodecContext& codec)
{
    return codec.ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? codec.ch_layout.u.mask : 0;
}

// Tries the wanted channel count, then the fallbacks, on SDL's device; false when none opens.
bool openSdlDevice(SDL_AudioSpec& wanted, SDL_AudioSpec& obtained)
{
    while (SDL_OpenAudio(&wanted, &obtained) < 0) {
        av_log(nullptr, AV_LOG_WARNING, "SDL_OpenAudio (%d channels): %s\n", wanted.channels, SDL_GetError());
        wanted.channels = static_cast<uint8_t>(nextChannelCount(wanted.channels));
        if (wanted.channels == 0) {
            av_log(nullptr, AV_LOG_ERROR, "No more channel combinations to try, audio open failed\n");
            return false;
        }
    }
    return true;
}

// The silent output plays the format as wanted, in buffers of the device's size.
SDL_AudioSpec silentSpec(const SDL_AudioSpec& wanted)
{
    SDL_AudioSpec spec = wanted;
    spec.size = static_cast<uint32_t>(wanted.samples) * wanted.channels * sizeof(int16_t);
    return spec;
}

int64_t microseconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

int64_t steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput()
{
    destroy();
}

int AudioOutput::configure(PlaybackState& playback, SyncState& sync)
{
    if (playback.audioStreamIndex < 0 || !playback.audio.codec)
        return 0;
    const AVCodecContext& codec = *playback.audio.codec;
    pauseDevice(true);
    silenced = true;
    const int bufferSize = openAudioDevice(codecLayout(codec), codec.ch_layout.nb_channels, codec.sample_rate);
    if (bufferSize != -1)
        pauseDevice(false);
    hardwareBufferSize_ = bufferSize;

    if (playback_ && playback_ != &playback)
        destroy();
    playback_ = &playback;
    sync_ = &sync;
    if (!averager_) {
        averager_ = std::make_unique<DriftAverager>();
        averager_->syncState = &sync;
        sync.averager = averager_.get();
    }
    if (!decoder_)
        decoder_ = std::make_unique<AudioDecoder>(playback, sync, deviceFormat_);
    decoder_->link(playback, sync);
    decoder_->setDeviceFormat(deviceFormat_);
    silenced = false;
    if (bufferSize > 0)
        startWatch();
    return bufferSize;
}

AudioFormat AudioOutput::deviceFormat() const
{
    std::lock_guard lock(formatMutex_);
    return deviceFormat_;
}

void AudioOutput::destroy()
{
    silenced = true;
    pauseDevice(true);
    decoder_.reset();
    if (averager_) {
        if (averager_->syncState)
            averager_->syncState->averager = nullptr;
        averager_.reset();
    }
}

int AudioOutput::openAudioDevice(uint64_t layout, int channels, int sampleRate)
{
    if (const char* forced = SDL_getenv("SDL_AUDIO_CHANNELS")) {
        channels = std::atoi(forced);
        layout = defaultChannelLayout(channels);
    }
    if (layout == 0 || channelCount(layout) != channels)
        layout = defaultChannelLayout(channels) & ~DownmixChannels;
    SDL_AudioSpec wanted{};
    wanted.channels = static_cast<uint8_t>(channelCount(layout));
    if (sampleRate <= 0 || wanted.channels == 0) {
        av_log(nullptr, AV_LOG_ERROR, "Invalid sample rate or channel count!\n");
        return -1;
    }
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.silence = 0;
    wanted.samples = DeviceBufferSamples;
    wanted.callback = audioCallback;
    wanted.userdata = this;
    wantedSpec_ = wanted;
    SDL_AudioSpec obtained{};
    deviceOpen_ = openSdlDevice(wanted, obtained);
    deviceCalledBack_ = false;
    deviceCallbacks_ = 0;
    if (deviceOpen_)
        lastDeviceCallback_ = steadyMicroseconds();
    else
        obtained = openSilentOutput(silentSpec(wantedSpec_));
    if (obtained.format != AUDIO_S16SYS) {
        av_log(nullptr, AV_LOG_ERROR, "SDL advised audio format %d is not supported!\n", obtained.format);
        return -1;
    }
    if (obtained.channels != channelCount(layout)) {
        layout = defaultChannelLayout(obtained.channels);
        if (layout == 0) {
            av_log(nullptr, AV_LOG_ERROR, "SDL advised channel count %d is not supported!\n", obtained.channels);
            return -1;
        }
    }
    deviceFormat_ = AudioFormat{obtained.freq, obtained.channels, layout, AV_SAMPLE_FMT_S16};
    return static_cast<int>(obtained.size);
}

// Without a sound device the file still plays, silently: the silent output takes the samples at
// the pace of real time, so the clock, the waveform and the end come as with a device.
SDL_AudioSpec AudioOutput::openSilentOutput(const SDL_AudioSpec& spec)
{
    if (!silentWarned_)
        av_log(nullptr, AV_LOG_WARNING, "No sound device; playing on without sound\n");
    silentWarned_ = true;
    const auto bufferDuration = std::chrono::microseconds(int64_t{spec.samples} * 1'000'000 / spec.freq);
    standIn_ = true;
    silent_.open(standInCallback, this, static_cast<int>(spec.size), bufferDuration);
    return spec;
}

void AudioOutput::pauseDevice(bool pause)
{
    if (silent_.isOpen())
        silent_.setPaused(pause);
    if (deviceOpen_ || !silent_.isOpen())
        SDL_PauseAudio(pause ? 1 : 0);
}

// The callback may be waiting for an audio packet: the wake lets it see the queue's abort, so that
// closing the device can join the thread that calls it.
void AudioOutput::closeDevice()
{
    stopWatch();
    pauseDevice(true);
    if (playback_)
        playback_->audioQueue.wake();
    silent_.close();
    standIn_ = false;
    SDL_CloseAudio();
    deviceOpen_ = false;
}

void AudioOutput::audioCallback(void* userData, uint8_t* stream, int length)
{
    auto* self = static_cast<AudioOutput*>(userData);
    self->deviceInCallback_ = true;
    self->deviceCalledBack_ = true;
    self->deviceCallbacks_ += 1;
    self->lastDeviceCallback_ = steadyMicroseconds();
    if (self->standIn_)
        self->deviceTookOver_ = true;
    self->fill(stream, length, true);
    self->lastDeviceCallback_ = steadyMicroseconds();
    self->deviceInCallback_ = false;
}

// Once the device calls back again the silent output gives way at once; the watch ends it. The
// silent output never waits for packets, so that the watch can always end it.
void AudioOutput::standInCallback(void* userData, uint8_t* stream, int length)
{
    auto* self = static_cast<AudioOutput*>(userData);
    if (!self->deviceTookOver_)
        self->fill(stream, length, false);
}

void AudioOutput::fill(uint8_t* stream, int length, bool mayWait)
{
    std::lock_guard lock(fillMutex_);
    if (silenced || !decoder_ || playback_->paused)
        return;
    const int frameBytes = av_samples_get_buffer_size(nullptr, deviceFormat_.channels, 1, deviceFormat_.sampleFormat,
                                                      1);
    if (waitsForFirstPicture())
        return;
    playback_->callbackTime = av_gettime();
    decoder_->dropStaleOutput();
    AudioDecoder::Output& output = decoder_->output;
    while (length > 0) {
        if (playback_->paused)
            return;
        // At the end of the file whatever the decoder still holds is not played.
        if (playback_->ended && playback_->audioQueue.byteSize() <= 0)
            return;
        if (output.readPosition >= output.size) {
            if (!mayWait && decoder_->pendingSilenceBytes() == 0 && playback_->audioQueue.packetCount() == 0)
                break;
            if (decoder_->decodeAudioFrame() < 0)
                decoder_->playSilence(frameBytes);
            else if (playback_->displayMode != DisplayMode::Pictures)
                sync_->sampleRing.append(output.data, output.size);
            output.readPosition = 0;
        }
        const int chunk = std::min(output.size - output.readPosition, length);
        if (output.data)
            SDL_MixAudio(stream, output.data + output.readPosition, chunk, volume);
        stream += chunk;
        length -= chunk;
        output.readPosition += chunk;
    }
    updateAudioClock();
}

// At a start or a seek in a file with moving pictures the sound begins with the first picture:
// until it is shown the device plays silence and the decoder waits (at most PictureWaitLimit).
bool AudioOutput::waitsForFirstPicture()
{
    if (!sync_->movingPictures || playback_->videoQueue.isAborted())
        return false;
    const int serial = playback_->audioQueue.serial();
    if (!std::isnan(sync_->audioClock.read()) || !std::isnan(sync_->videoClock.read()))
        return false;
    const double now = secondsNow();
    if (pictureWaitSerial_ != serial) {
        pictureWaitSerial_ = serial;
        pictureWaitSince_ = now;
    }
    return now - pictureWaitSince_ < PictureWaitLimit;
}

// The audio heard now is what was decoded last, less what still waits in front of the speaker:
// the undelivered rest of the buffer, silence still due for a jump and the device's two buffers.
// SDL 1.2 reports no latency of a sound server; its pulse driver's thread is paced by the server
// from the first callback on (it takes one buffer per buffer's duration, with no burst that would
// reveal a queue beyond its own buffers), and the sink plays a callback's first sample about one
// and a half buffers after the callback began.
void AudioOutput::updateAudioClock()
{
    const int bytesPerSecond = av_get_bytes_per_sample(deviceFormat_.sampleFormat) * deviceFormat_.sampleRate *
                               deviceFormat_.channels;
    const AudioDecoder::Output& output = decoder_->output;
    const int unplayed = output.size - output.readPosition + decoder_->pendingSilenceBytes();
    sync_->audioWriteBufferSize = unplayed;
    if (std::isnan(sync_->audioTime) || bytesPerSecond <= 0)
        return;
    const double pts = sync_->audioTime - static_cast<double>(unplayed + 2 * hardwareBufferSize_) / bytesPerSecond;
    sync_->updateAudioClock(pts, sync_->audioTimeSerial, playback_->callbackTime / 1e6);
    decoder_->clockUpdated();
}

void AudioOutput::startWatch()
{
    {
        std::lock_guard lock(watchMutex_);
        watchStop_ = false;
    }
    soundLostSaid_ = false;
    watcher_ = std::thread([this] { watch(); });
}

void AudioOutput::stopWatch()
{
    if (!watcher_.joinable())
        return;
    {
        std::lock_guard lock(watchMutex_);
        watchStop_ = true;
    }
    watchWake_.notify_all();
    watcher_.join();
}

// Looks at the device every WatchInterval: a device whose thread ended (the sink or the server
// went) is closed and the silent output stands in; a device that stopped calling back (a
// suspended sink: SDL's thread waits inside the server's write and cannot even be closed) gets the
// silent output beside it until it calls back again; without a device, one is tried every
// ReopenInterval, and at once after a seek or a resume.
void AudioOutput::watch()
{
    auto lastTry = std::chrono::steady_clock::now();
    int lastSerial = playback_->audioQueue.serial();
    bool wasPaused = playback_->paused;
    std::unique_lock lock(watchMutex_);
    while (!watchWake_.wait_for(lock, WatchInterval, [this] { return watchStop_; })) {
        lock.unlock();
        const auto now = std::chrono::steady_clock::now();
        const int serial = playback_->audioQueue.serial();
        const bool isPaused = playback_->paused;
        const bool restarted = serial != lastSerial || (wasPaused && !isPaused);
        lastSerial = serial;
        wasPaused = isPaused;
        const int64_t silentFor = deviceInCallback_ ? 0 : steadyMicroseconds() - lastDeviceCallback_;
        if (deviceOpen_ && SDL_GetAudioStatus() == SDL_AUDIO_STOPPED) {
            soundLost();
            SDL_CloseAudio();
            deviceOpen_ = false;
            startStandIn();
            lastTry = now;
        } else if (deviceOpen_ && !standIn_ && silentFor > microseconds(StallLimit)) {
            startStandIn();
        } else if (deviceOpen_ && standIn_ && deviceTookOver_) {
            stopStandIn();
        } else if (deviceOpen_ && standIn_ && deviceCalledBack_ && silentFor > microseconds(LostLimit)) {
            // A device slow to call back the first time, or for a moment, has not lost the sound.
            soundLost();
        } else if (!deviceOpen_ && (restarted || now - lastTry >= ReopenInterval)) {
            lastTry = now;
            reopenDevice();
        }
        // A device that has just opened, or called back after a stall, may stall again at once (a
        // sound server's new stream can wait a while for its sink): the sound is back only once the
        // device has gone on calling back.
        if (deviceOpen_ && !standIn_ && deviceCallbacks_ >= SteadyCallbacks)
            soundBack();
        lock.lock();
    }
}

void AudioOutput::startStandIn()
{
    {
        std::lock_guard lock(fillMutex_);
        deviceTookOver_ = false;
        standIn_ = true;
    }
    deviceCallbacks_ = 0;
    const int bytes = hardwareBufferSize_;
    const int bytesPerSecond = std::max(1, deviceFormat_.sampleRate * deviceFormat_.channels *
                                               static_cast<int>(sizeof(int16_t)));
    silent_.open(standInCallback, this, bytes, std::chrono::microseconds(int64_t{bytes} * 1'000'000 / bytesPerSecond));
    silent_.setPaused(false);
}

void AudioOutput::stopStandIn()
{
    silent_.close();
    std::lock_guard lock(fillMutex_);
    standIn_ = false;
}

// SDL chooses its sound driver when its audio part starts: one started while no sound server ran
// has none, and only starting the part again finds a server that came later.
void AudioOutput::reopenDevice()
{
    char driver[32];
    if (!SDL_AudioDriverName(driver, sizeof driver)) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_InitSubSystem(SDL_INIT_AUDIO);
    }
    SDL_AudioSpec wanted = wantedSpec_;
    SDL_AudioSpec obtained{};
    if (SDL_OpenAudio(&wanted, &obtained) < 0)
        return;
    const uint64_t layout = defaultChannelLayout(obtained.channels);
    if (obtained.format != AUDIO_S16SYS || layout == 0) {
        SDL_CloseAudio();
        return;
    }
    {
        std::lock_guard lock(fillMutex_);
        {
            std::lock_guard formatLock(formatMutex_);
            deviceFormat_ = AudioFormat{obtained.freq, obtained.channels, layout, AV_SAMPLE_FMT_S16};
        }
        hardwareBufferSize_ = static_cast<int>(obtained.size);
        decoder_->setDeviceFormat(deviceFormat_);
        lastDeviceCallback_ = steadyMicroseconds();
        deviceCalledBack_ = false;
        deviceCallbacks_ = 0;
        deviceOpen_ = true;
        deviceTookOver_ = true;
    }
    stopStandIn();
    SDL_PauseAudio(0);
}

// The terminal shows errors only (warnings too with MOVIRA_DEBUG): the going and the return of
// the sound are said at that level, once each.
void AudioOutput::soundLost()
{
    // Without a device from the start the terminal was told already.
    if (!soundLostSaid_ && !silentWarned_)
        av_log(nullptr, AV_LOG_ERROR, "Sound output lost; playing on without sound until it returns\n");
    soundLostSaid_ = true;
}

void AudioOutput::soundBack()
{
    if (soundLostSaid_ || silentWarned_)
        av_log(nullptr, AV_LOG_ERROR, "Sound output is back\n");
    soundLostSaid_ = false;
    silentWarned_ = false;
}

}  // namespace movira
