/*
 * Converts a volume step to a linear mixing volume by way of decibels.
 */
#include "ui/volume_steps.h"

#include "engine/audio/volume.h"

#include <algorithm>
#include <cmath>

namespace movira {

int mixVolumeOfStep(int step)
{
    step = std::clamp(step, 0, VolumeSteps);
    // The formula would give -40 dB here, not silence.
    if (step == 0)
        return 0;
    // Step 5 gives -20 dB, a tenth of VolumeMax.
    const double decibels = (step - VolumeSteps) * VolumeStepDecibels;
    return int(std::lround(VolumeMax * std::pow(10.0, decibels / 20.0)));
}

}  // namespace movira
