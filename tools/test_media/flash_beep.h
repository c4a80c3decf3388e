#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

// "flash_beep.mkv": pictures and sound that show their own timing. Every picture is black but the
// first of each second, whose top quarter is white; at the same instant a short 1 kHz beep sounds
// over a quiet steady 440 Hz tone. The sound is PCM, so that no codec delay moves the beeps.
namespace flash_beep {
constexpr const char* FileName = "flash_beep.mkv";
constexpr int Seconds = 12;
constexpr int Width = 160;
constexpr int Height = 120;
// The white bar covers the rows above this one.
constexpr int BarRows = Height / 4;
constexpr int SampleRate = 48000;
constexpr double ToneFrequency = 440.0;
constexpr double ToneAmplitude = 0.1;
constexpr double BeepFrequency = 1000.0;
constexpr double BeepAmplitude = 0.6;
// As long as the flashed picture.
constexpr double BeepSeconds = 0.04;
}  // namespace flash_beep

Status writeFlashBeep(const std::filesystem::path& folder);

}  // namespace movira::test_media
