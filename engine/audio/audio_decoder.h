#pragma once

#include <array>
#include <cstdint>

#include "engine/audio/audio_format.h"
#include "engine/audio/resampler.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace movira {

class PlaybackState;
class SyncState;

// Turns the audio stream's packets into buffers in the device's format, one frame per call, on
// SDL's audio thread. It times each frame, lets it follow the master clock by sample
// compensation, and records the time at the end of the frame in the sync state.
class AudioDecoder {
public:
    static constexpr int SilenceBytes = 1024;

    // The bytes the callback is playing: a decoded frame, the resampler's output or silence.
    struct Output {
        const uint8_t* data = nullptr;
        int size = 0;
        int readPosition = 0;  // bytes already handed to the device
    };

    AudioDecoder(PlaybackState& playback, SyncState& sync, const AudioFormat& device);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    void link(PlaybackState& playback, SyncState& sync);
    void setDeviceFormat(const AudioFormat& device) { resampler_.setDeviceFormat(device); }

    // Decodes the next frame into output: its byte count (> 0), or a negative value when
    // playback is paused, the queue is aborted, or nothing could be produced.
    int decodeAudioFrame();
    // Points the output at the silence block, whole sample frames of frameBytes each.
    void playSilence(int frameBytes);
    // Bytes of silence still to be played for a jump after the current output.
    int pendingSilenceBytes() const { return pendingSilence_; }
    // Forgets the rest of the output when it was decoded before a seek.
    void dropStaleOutput();
    // The audio clock was set from the output: after a jump, the next correction may be judged.
    void clockUpdated() { jumpSettling_ = false; }

    Output output;

private:
    int decodeStep();
    int convertStep();
    bool takePacket();
    void timeFrame();
    int64_t restartPts() const;
    void startJump(int jumpFrames, int frameBytes);
    void fadeOutput(bool in);

    PlaybackState* playback_;
    SyncState* sync_;
    AVCodecContext* codec_;
    AVStream* stream_;
    int64_t nextPts_;  // in 1 / source rate; AV_NOPTS_VALUE when unknown
    AVPacket* packet_;
    bool hasPacket_ = false;   // packet_ still has something to give
    bool packetSent_ = false;  // packet_ went to the decoder; its frames are being received
    int serial_ = 0;
    AVFrame* frame_;
    Resampler resampler_;
    std::array<uint8_t, SilenceBytes> silence_{};
    // A jump under way: frames still to be left out, bytes of silence still to be played, and
    // whether the next frame played fades in.
    int pendingDrop_ = 0;
    int pendingSilence_ = 0;
    bool fadeInNext_ = false;
    // A jump was made and the audio clock does not show it yet: no correction is judged meanwhile.
    bool jumpSettling_ = false;
};

}  // namespace movira
