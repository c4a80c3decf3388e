#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace movira {

// The description of an audio stream's frames or of the audio device.
struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    uint64_t channelLayout = 0;  // libavutil channel mask
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
};

// The native channel mask libavutil uses by default for a channel count (0 for none).
uint64_t defaultChannelLayout(int channels);

int channelCount(uint64_t channelLayout);

}  // namespace movira
