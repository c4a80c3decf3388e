/*
 * Finds beeps and measures tones in 16-bit samples, working on sample indexes throughout. The two
 * searches share one test of loudness, while the frequency is taken from zero crossings and does
 * not depend on a threshold.
 */
#include "tools/sound_check/sound_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace movira::test {

namespace {

bool loud(int16_t sample, double threshold)
{
    // A threshold of 0.25 makes 8192 loud and 8191 not, for either sign.
    return std::abs(int{sample}) > threshold * 32767.0;
}

}  // namespace

std::vector<size_t> loudOnsets(const std::vector<int16_t>& samples, int rate, double threshold, double quietSeconds)
{
    std::vector<size_t> onsets;
    const auto quietSamples = static_cast<size_t>(quietSeconds * rate);
    // A tone also dips below the threshold around each zero crossing, so the quiet time has to be
    // longer than those dips or one beep yields many onsets.
    size_t quiet = quietSamples;  // the recording may begin with a beep
    for (size_t index = 0; index < samples.size(); ++index) {
        if (!loud(samples[index], threshold)) {
            ++quiet;
            continue;
        }
        if (quiet >= quietSamples)
            onsets.push_back(index);
        quiet = 0;
    }
    return onsets;
}

std::optional<size_t> firstLoudSample(const std::vector<int16_t>& samples, size_t from, double threshold)
{
    for (size_t index = from; index < samples.size(); ++index)
        if (loud(samples[index], threshold))
            return index;
    return std::nullopt;
}

double toneFrequency(const std::vector<int16_t>& samples, size_t begin, size_t end, int rate)
{
    end = std::min(end, samples.size());
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t index = begin + 1; index < end; ++index) {
        const int before = samples[index - 1], after = samples[index];
        if (before < 0 && after >= 0) {
            // From -100 at sample 9 to 300 at sample 10 the line crosses zero at 9.25. The
            // difference is always positive here, so the division is sound.
            const double at = static_cast<double>(index - 1) + static_cast<double>(-before) / (after - before);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // N crossings enclose N-1 periods: 11 crossings spread over 480 samples at 48000 Hz give 10 *
    // 48000 / 480 = 1000 Hz.
    return crossings < 2 ? 0.0 : (crossings - 1) * static_cast<double>(rate) / (last - first);
}

}  // namespace movira::test
