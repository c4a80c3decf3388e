#pragma once

#include "engine/integrity/integrity_verdict.h"

#include <cstdint>
#include <string>
#include <vector>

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

// Where the intact original's first packet begins and where its last one begins, in bytes.
ByteRange packetPositions(const std::string& original);

// The media time where the intact original's packets stored wholly before `offset` end.
double dataEndBefore(const std::string& original, std::int64_t offset);

// What decoding every packet of every audio and video stream finds, with demuxer and decoders of
// the test's own (one thread each, every error check the decoders have): the ground truth that the
// integrity verdict is held against.
struct FullDecode {
    bool opened = false;  // a demuxer read the file's streams
    // The demuxer only guessed, from bytes past a destroyed start, a format that is not the one the
    // file is named for: raw samples of another format decode as noise.
    bool guessedOtherFormat = false;
    bool durationStated = false;  // the file states its duration (not estimated from its data)
    bool decodes = false;         // at least one frame decoded without an error report
    int errorReports = 0;         // failed decoder calls, frames flagged, errors the decoders logged
    double end = 0;               // where the last frame decoded without an error ends, in seconds from the start
    // Per stream, the stretches from its start to its last clean frame that no clean frame covers:
    // damaged or lost there. Short ones count where a frame with an error report or a packet that
    // failed lies; without either, they are timestamps straying.
    std::vector<TimeRange> gaps;
};
FullDecode decodeFully(const std::string& path);

// The media time that plays without damage up to `duration`: the time not in any gap and not
// after the decode's end.
double cleanSeconds(const FullDecode& decode, double duration);

}  // namespace movira::test
