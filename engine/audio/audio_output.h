#pragma once

#include <SDL/SDL_audio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/audio/audio_format.h"
#include "engine/audio/silent_output.h"
#include "engine/audio/volume.h"

namespace movira {

class AudioDecoder;
class PlaybackState;
class SyncState;
struct DriftAverager;

// The SDL audio device of one playback: opened close to the stream's own format, fed from SDL's
// audio thread at the user's volume, and the source of the audio clock.
// When the device stalls (a suspended sink) or goes (the sink or the sound server gone), or when
// none opens at all, a silent output stands in for it, so that pictures and clock go on and the
// sound in step with them; the device is tried again every second (at once after a seek or a
// resume) and takes over where the sound has got to.
class AudioOutput {
public:
    static constexpr int DeviceBufferSamples = 1024;
    // A device that has not called back for this long, while not inside a callback, has stalled:
    // the silent output stands in. One that called back before and stays silent for LostLimit
    // has lost the sound, which the terminal is told.
    static constexpr std::chrono::milliseconds StallLimit{500};
    static constexpr std::chrono::milliseconds LostLimit{1000};
    static constexpr std::chrono::milliseconds ReopenInterval{1000};
    // Callbacks in a row after which a device that opened again, or called back after a stall,
    // counts as playing, and the terminal is told the sound is back.
    static constexpr int SteadyCallbacks = 16;
    // How often the watch looks at the device.
    static constexpr std::chrono::milliseconds WatchInterval{50};
    // Seconds the sound of a start or seek waits at most for its first picture.
    static constexpr double PictureWaitLimit = 1.0;

    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the device for the playback's audio stream and gets the decoder ready. Returns the
    // device's buffer size in bytes, -1 when no device could be opened, 0 when there is no audio.
    // The device must be closed (closeDevice) while this runs. Without a sound device it plays on
    // a silent output of its own and keeps trying the device.
    int configure(PlaybackState& playback, SyncState& sync);
    // Stops the device, or the silent output, and joins the threads that call back and watch; the
    // playback's audio queue must be aborted first.
    void closeDevice();
    // Releases the decoder and the averager; the device must already be closed.
    void destroy();

    // Bytes per device buffer, -1 after a failed open, 0 before any.
    int hardwareBufferSize() const { return hardwareBufferSize_; }
    // Never waits for the callback, which may wait for packets for as long as none come.
    AudioFormat deviceFormat() const;
    // The sound goes to the sound device, not to the silent output.
    bool playsOnDevice() const { return deviceOpen_ && !standIn_; }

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
    static void standInCallback(void* userData, uint8_t* stream, int length);
    // mayWait: the decoder may wait for packets (the device's own thread).
    void fill(uint8_t* stream, int length, bool mayWait);
    bool waitsForFirstPicture();
    void updateAudioClock();

    void startWatch();
    void stopWatch();
    void watch();
    void startStandIn();
    void stopStandIn();
    void reopenDevice();
    void soundLost();
    void soundBack();

    PlaybackState* playback_ = nullptr;
    SyncState* sync_ = nullptr;
    std::unique_ptr<AudioDecoder> decoder_;
    std::unique_ptr<DriftAverager> averager_;
    AudioFormat deviceFormat_;  // changed under fillMutex_ and formatMutex_ once the watch runs
    std::atomic<int> hardwareBufferSize_{0};
    SilentOutput silent_;
    bool silentWarned_ = false;  // the line saying that playback goes on without sound was printed

    // The device's callback and the silent output's never fill at the same time. A fill holds it
    // while the decoder waits for a packet: whoever must not wait for packets reads under
    // formatMutex_ instead.
    mutable std::mutex fillMutex_;
    mutable std::mutex formatMutex_;
    int pictureWaitSerial_ = -1;     // guarded by fillMutex_: the serial whose first picture is awaited
    double pictureWaitSince_ = 0.0;  // guarded by fillMutex_

    SDL_AudioSpec wantedSpec_{};  // what the device is asked for when tried again
    std::atomic<bool> deviceOpen_{false};
    std::atomic<bool> standIn_{false};         // the silent output plays in the device's place
    std::atomic<bool> deviceTookOver_{false};  // the device called back while the silent output played
    std::atomic<bool> deviceInCallback_{false};
    std::atomic<bool> deviceCalledBack_{false};   // since it was opened
    std::atomic<int> deviceCallbacks_{0};         // since it was opened or last stalled
    std::atomic<int64_t> lastDeviceCallback_{0};  // steady-clock microseconds
    bool soundLostSaid_ = false;                  // the watch's: the terminal was told the sound went

    std::thread watcher_;
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool watchStop_ = false;  // guarded by watchMutex_
};

}  // namespace movira
