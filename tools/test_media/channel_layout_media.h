#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

// Audio in other shapes than the stereo tone: tone_mono_44k.mp3 (the tone in mono at 44.1 kHz)
// and tone_5_1.wav (the tone on the centre channel only of a 5.1 layout, every other channel
// silent), three seconds each, for checking pitch, rate and channel mapping of what is played.
Status writeChannelLayoutFiles(const std::filesystem::path& folder);

}  // namespace movira::test_media
