#pragma once

namespace movira {

// The volume as people hear it: the slider and the keys move it in steps of equal loudness, each
// VolumeStepDecibels below the one above, from full volume at VolumeSteps down to the quietest
// step at 1 (-36 dB); step 0 is off.
inline constexpr int VolumeSteps = 10;
inline constexpr double VolumeStepDecibels = 4.0;

// The engine's mixing volume (0..VolumeMax) of a step; steps beyond the range are held to it.
int mixVolumeOfStep(int step);

}  // namespace movira
