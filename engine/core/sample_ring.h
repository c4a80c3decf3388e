#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace movira {

// The last played samples, interleaved as the device played them. The audio callback appends
// what it plays; the waveform reads backwards from the write index without a lock, so a torn
// read shows at worst one stale column.
struct SampleRing {
    static constexpr int Capacity = 524288;

    std::array<std::atomic<int16_t>, Capacity> samples{};
    std::atomic<int> writeIndex{0};  // written by the audio thread only

    // Appends byteCount ÷ 2 signed 16-bit samples, wrapping at Capacity.
    void append(const uint8_t* bytes, int byteCount);
    int16_t at(int index) const { return samples[index].load(std::memory_order_relaxed); }
};

}  // namespace movira
