#pragma once

#include "engine/integrity/integrity_verdict.h"

#include <cstdint>
#include <string>

namespace movira::test {

// Where a damaged copy differs from its intact original, in bytes; empty (from == to) when it
// does not. A shorter copy differs from where it ends to the original's end.
struct ByteRange {
    std::int64_t from = 0;
    std::int64_t to = 0;
};
ByteRange differingBytes(const std::string& original, const std::string& copy);

// The media time the intact original's packets stored in `bytes` cover (read with a demuxer of
// the test's own), from the first such packet's start to the last one's end; start > end when no
// packet lies there.
TimeRange packetTimesIn(const std::string& original, ByteRange bytes);

// The media time where the intact original's packets stored wholly before `offset` end.
double dataEndBefore(const std::string& original, std::int64_t offset);

}  // namespace movira::test
