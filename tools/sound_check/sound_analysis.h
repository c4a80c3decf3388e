#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace movira::test {

// The samples at which the generator's beeps begin: the first sample louder than `threshold`
// (share of full scale) after at least `quietSeconds` with none, in recorded samples at `rate`.
std::vector<size_t> loudOnsets(const std::vector<int16_t>& samples, int rate, double threshold, double quietSeconds);

// The first sample at or after `from` louder than `threshold` (share of full scale).
std::optional<size_t> firstLoudSample(const std::vector<int16_t>& samples, size_t from, double threshold);

// The frequency of a steady tone in samples [begin, end), from its rising zero crossings
// (interpolated between samples); 0 when there are fewer than two.
double toneFrequency(const std::vector<int16_t>& samples, size_t begin, size_t end, int rate);

}  // namespace movira::test
