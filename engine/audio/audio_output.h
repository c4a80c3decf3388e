#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/audio/audio_format.h"
#include "engine/audio/silent_output.h"
#include "engine/audio/volume.h"

struct SDL_AudioSpec;

namespace movira {

class AudioDecoder;
class PlaybackState;
class SyncState;
struct DriftAverager;

// The SDL audio device of one playback: opened close to the stream's own format, fed from SDL's
// audio thread at the user's volume, and the source of the audio clock.
class AudioOutput {
public:
    static constexpr int DeviceBufferSamples = 1024;

    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the device for the playback's audio stream and gets the decoder ready. Returns the
    // device's buffer size in bytes, -1 when no device could be opened, 0 when there is no audio.
    // The device must be closed (closeDevice) while this runs. Without a sound device it plays on
    // a silent output of its own.
    int configure(PlaybackState& playback, SyncState& sync);
    // Stops the device, or the silent output, and joins the thread that calls back; the playback's
    // audio queue must be aborted first.
    void closeDevice();
    // Releases the decoder and the averager; the device must already be closed.
    void destroy();

    // Bytes per device buffer, -1 after a failed open, 0 before any.
    int hardwareBufferSize() const { return hardwareBufferSize_; }
    const AudioFormat& deviceFormat() const { return deviceFormat_; }

    // 0..VolumeMax; written by the user interface.
    std::atomic<int> volume{VolumeMax};
    // While set the callback leaves the device's silence alone: while the device opens and once
    // the player stops. The user's pause is the playback's own, which the callback reads too.
    std::atomic<bool> silenced{false};

private:
    int openAudioDevice(uint64_t layout, int channels, int sampleRate);
    SDL_AudioSpec openSilentOutput(const SDL_AudioSpec& spec);
    void pauseDevice(bool pause);
    static void audioCallback(void* userData, uint8_t* stream, int length);
    void fill(uint8_t* stream, int length);
    void updateAudioClock();

    PlaybackState* playback_ = nullptr;
    SyncState* sync_ = nullptr;
    std::unique_ptr<AudioDecoder> decoder_;
    std::unique_ptr<DriftAverager> averager_;
    AudioFormat deviceFormat_;
    int hardwareBufferSize_ = 0;
    SilentOutput silent_;
    bool silentWarned_ = false;  // the line saying that playback goes on without sound was printed
};

}  // namespace movira
