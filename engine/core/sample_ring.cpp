/*
 * Copies 16-bit samples into a circular store in runs that stop at its end, then publishes the new
 * index.
 */
#include "engine/core/sample_ring.h"

#include <algorithm>
#include <cstring>

namespace movira {

void SampleRing::append(const uint8_t* bytes, int byteCount)
{
    int remaining = byteCount / 2;
    int index = writeIndex.load(std::memory_order_relaxed);
    while (remaining > 0) {
        // From index 524286, six samples go in as runs of 2 and 4.
        const int run = std::min(remaining, Capacity - index);
        for (int i = 0; i < run; ++i) {
            int16_t sample;
            std::memcpy(&sample, bytes + 2 * i, sizeof sample);
            samples[index + i].store(sample, std::memory_order_relaxed);
        }
        bytes += 2 * run;
        remaining -= run;
        index += run;
        if (index == Capacity)
            index = 0;
    }
    // Release order makes the samples visible to a reader that acquires this index.
    writeIndex.store(index, std::memory_order_release);
}

}  // namespace movira
