#pragma once

#include <optional>
#include <vector>

#include "tools/sound_check/flash_watch.h"
#include "tools/sound_check/sink_recording.h"

namespace movira::test {

// How far the beep that belongs to a flash of the flash-and-beep medium was played from the flash
// as the window showed it: positive when the sound came late.
struct AvOffset {
    double flashAt;      // the middle of the flash's reading interval, steady seconds
    double seconds;      // beep minus flash
    double uncertainty;  // half the flash's reading interval: the offset is within ± this
    // The smallest offset the readings allow.
    double least() const;
};

// Pairs each flash with the beep recorded within half a second of it; flashes without one are
// left out.
std::vector<AvOffset> avOffsets(const std::vector<FlashWatch::Flash>& flashes, const SinkRecording::Take& take);

// The beeps of the flash-and-beep medium in a recording, and the moments they were played.
std::vector<double> beepTimes(const SinkRecording::Take& take);

// The moment the first sound (the medium's quiet tone or louder) was played at or after `from`.
std::optional<double> firstSoundAfter(const SinkRecording::Take& take, double from);

}  // namespace movira::test
