#pragma once

#include <cstdint>

#include "engine/audio/audio_format.h"

struct AVFrame;
struct SwrContext;

namespace movira {

// Converts decoded audio frames into the audio device's format with libswresample, and
// stretches or shrinks them by sample compensation when the audio follows another clock.
// Frames already in the device's format that need no correction pass through uncopied.
class Resampler {
public:
    explicit Resampler(const AudioFormat& device);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // The device was reopened, perhaps in another format: converters for the old one go.
    void setDeviceFormat(const AudioFormat& device);

    // Makes frame playable as wanted sample frames. Returns the byte count with out set to the
    // bytes, 0 when the frame is to be skipped, AVERROR(ENOMEM) or -1 when no converter could
    // be built (the next frame tries again).
    int convert(const AVFrame& frame, int wanted, const uint8_t** out);

    const AudioFormat& sourceFormat() const { return source_; }
    const AudioFormat& deviceFormat() const { return device_; }
    bool hasConverter() const { return converter_ != nullptr; }

private:
    int setUp(const AVFrame& frame, int wanted);
    int resample(const AVFrame& frame, int wanted);

    AudioFormat device_;
    AudioFormat source_;
    SwrContext* converter_ = nullptr;
    uint8_t* buffer_ = nullptr;
    unsigned bufferSize_ = 0;
};

}  // namespace movira
