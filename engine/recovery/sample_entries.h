#pragma once

#include "engine/recovery/audio_scan.h"
#include "engine/recovery/video_scan.h"

#include <cstdint>
#include <vector>

namespace movira {

// The decoder configuration record (avcC or hvcC) of the parameter sets, with 4-byte or the given
// length fields.
std::vector<std::uint8_t> decoderConfiguration(VideoCodec codec, const ParameterSets& sets, int lengthBytes);

// The sample description entries of the rebuilt tracks, as the `stsd` box holds them.
std::vector<std::uint8_t> videoSampleEntry(VideoCodec codec, const std::vector<std::uint8_t>& configuration, int width,
                                           int height);
std::vector<std::uint8_t> audioSampleEntry(const AudioTrackFormat& format);

}  // namespace movira
