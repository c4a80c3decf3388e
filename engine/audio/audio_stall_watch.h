#pragma once

#include <cstdint>

namespace movira {

class PlaybackState;

// Notices an audio output that stopped taking packets while playback runs (a device whose
// callback never comes or hangs), so that the reader can play on without sound instead of waiting
// for an audio queue that is never drained.
class AudioStallWatch {
public:
    static constexpr int64_t StallMicroseconds = 2'000'000;

    // True when audio packets have waited, unpaused, for StallMicroseconds without one audio
    // callback. now is in av_gettime microseconds.
    bool stalled(const PlaybackState& playback, int64_t now);

private:
    int64_t lastCallback_ = -1;
    int64_t lastProgress_ = 0;
};

}  // namespace movira
