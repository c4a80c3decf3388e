#pragma once

#include "engine/integrity_verdict.h"

#include <cstdint>
#include <string>

namespace movira::test {

// The ways a recovered file is commonly damaged, made from an intact original.
enum class Damage {
    Intact,
    CutInHalf,        // the second half is missing
    HoleAt30Percent,  // a run of zeros (lost clusters) from 30 % of the file on
    BitFlipsFrom10,   // a bit flipped in every few KiB from 10 % of the file on
    HeadZeroed,       // the first 4 KiB are zeros
};

inline constexpr std::int64_t HoleBytes = 32 * 1024;

// The byte range the damage touches in a file of `size` bytes; empty for an intact copy.
struct ByteRange {
    std::int64_t from = 0;
    std::int64_t to = 0;
};
ByteRange damagedBytes(Damage damage, std::int64_t size);

// Writes a copy of `original` with `damage` to `copy`.
void writeDamagedCopy(const std::string& original, const std::string& copy, Damage damage);

// The media time the intact original's packets stored in `bytes` cover (read with a demuxer of
// the test's own), from the first such packet's start to the last one's end.
TimeRange packetTimesIn(const std::string& original, ByteRange bytes);

// The media time where the intact original's packets stored wholly before `offset` end.
double dataEndBefore(const std::string& original, std::int64_t offset);

}  // namespace movira::test
