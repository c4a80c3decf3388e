#pragma once

#include <array>

namespace movira {

// The channel count to try next after the audio device refused a count (indexed by the
// refused count, clamped to 7); 0 means nothing is left to try.
inline constexpr std::array<int, 8> ChannelFallback{0, 0, 1, 6, 2, 6, 4, 6};

int nextChannelCount(int refusedCount);

}  // namespace movira
