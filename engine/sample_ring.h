#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace movira {

// The last samples handed to the audio device: written by the audio callback, read backwards from
// the write index by the waveform display, which tolerates reading samples being overwritten.
struct SampleRing {
    static constexpr int Capacity = 524288;

    std::array<int16_t, Capacity> samples{};
    // 0 <= writeIndex < Capacity.
    std::atomic<int> writeIndex{0};
};

}  // namespace movira
