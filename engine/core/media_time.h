#pragma once

#include <cstdint>

namespace movira {

// FFmpeg gives times (AV_TIME_BASE units, av_gettime) in microseconds.
inline constexpr int64_t MicrosecondsPerSecond = 1'000'000;

inline constexpr double microsecondsToSeconds(int64_t microseconds)
{
    return static_cast<double>(microseconds) / MicrosecondsPerSecond;
}

}  // namespace movira
