#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "tools/test_media/encoded_stream.h"

namespace movira::test_media {

// The tone of every generated file: 1 kHz at half full scale, the same on every channel unless
// the settings name one.
constexpr double ToneFrequency = 1000.0;
constexpr double ToneAmplitude = 0.5;
constexpr int EveryChannel = -1;

struct AudioSettings {
    const char* encoder = "aac";
    int sampleRate = 48000;
    double seconds = 5.0;
    bool globalHeader = true;
    int bitRate = 128000;
    AVChannelLayout layout = AV_CHANNEL_LAYOUT_STEREO;
    int toneChannel = EveryChannel;  // the others are silent
};

// Encodes a sine tone with the named encoder in its first supported sample format.
Status encodeTone(const AudioSettings& settings, EncodedStream& stream);

}  // namespace movira::test_media
