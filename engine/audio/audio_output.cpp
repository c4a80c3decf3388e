#include "engine/audio/audio_output.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/audio/audio_decoder.h"
#include "engine/core/av_headers.h"
#include "engine/audio/channel_fallback.h"
#include "engine/sync/drift_averager.h"
#include "engine/core/playback_state.h"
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
    return bufferSize;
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
    const SDL_AudioSpec wantedFirst = wanted;
    SDL_AudioSpec obtained{};
    if (!openSdlDevice(wanted, obtained))
        obtained = openSilentOutput(silentSpec(wantedFirst));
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
    silent_.open(audioCallback, this, static_cast<int>(spec.size), bufferDuration);
    return spec;
}

void AudioOutput::pauseDevice(bool pause)
{
    if (silent_.isOpen())
        silent_.setPaused(pause);
    else
        SDL_PauseAudio(pause ? 1 : 0);
}

// The callback may be waiting for an audio packet: the wake lets it see the queue's abort, so that
// closing the device can join the thread that calls it.
void AudioOutput::closeDevice()
{
    pauseDevice(true);
    if (playback_)
        playback_->audioQueue.wake();
    silent_.close();
    SDL_CloseAudio();
}

void AudioOutput::audioCallback(void* userData, uint8_t* stream, int length)
{
    static_cast<AudioOutput*>(userData)->fill(stream, length);
}

void AudioOutput::fill(uint8_t* stream, int length)
{
    if (silenced || !decoder_ || playback_->paused)
        return;
    const int frameBytes = av_samples_get_buffer_size(nullptr, deviceFormat_.channels, 1, deviceFormat_.sampleFormat, 1);
    playback_->callbackTime = av_gettime();
    AudioDecoder::Output& output = decoder_->output;
    while (length > 0) {
        if (playback_->paused)
            return;
        // At the end of the file whatever the decoder still holds is not played.
        if (playback_->ended && playback_->audioQueue.byteSize() <= 0)
            return;
        if (output.readPosition >= output.size) {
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

// The audio heard now is what was decoded last, less what still waits in front of the speaker:
// the undelivered rest of the buffer and the device's two buffers.
void AudioOutput::updateAudioClock()
{
    const int bytesPerSecond =
        av_get_bytes_per_sample(deviceFormat_.sampleFormat) * deviceFormat_.sampleRate * deviceFormat_.channels;
    const AudioDecoder::Output& output = decoder_->output;
    const int unplayed = output.size - output.readPosition;
    sync_->audioWriteBufferSize = unplayed;
    if (std::isnan(sync_->audioTime) || bytesPerSecond <= 0)
        return;
    const double pts = sync_->audioTime - static_cast<double>(unplayed + 2 * hardwareBufferSize_) / bytesPerSecond;
    sync_->updateAudioClock(pts, sync_->audioTimeSerial, playback_->callbackTime / 1e6);
}

}  // namespace movira
