#pragma once

#include "engine/integrity/container_extent.h"
#include "engine/recovery/lost_index_summary.h"

#include <vector>

namespace movira {

// What the integrity pass concludes about a file, in the order the host receives it. The values are
// what the host receives: classes to come take the next free number.
enum class IntegrityClass : int {
    Complete = 0,      // every frame of every played stream decodes cleanly, to the duration
    Damaged = 1,       // plays, with damaged or lost stretches
    CutShort = 2,      // the data ends before the duration
    Unplayable = 3,    // no stream decodes
    IndexRebuilt = 4,  // the index was lost; rebuilt from the media data, what it found plays
};

// Why nothing of a file plays.
enum class UnplayableCause : int {
    NoCause,
    Empty,            // the file holds no bytes
    HeaderDestroyed,  // no container can be recognised or its header read
    NoMediaStream,    // the container holds neither audio nor video
    NoDecoder,        // the installed FFmpeg has no decoder for the codec
    NothingDecodes,   // decoders open, but no packet decodes
    IndexLost,        // the index is lost and cannot be rebuilt from the media data
};

// A stretch of media time in seconds from the file's start.
struct TimeRange {
    double start = 0;
    double end = 0;

    bool operator==(const TimeRange&) const = default;
};

// The raw observations of the pass, in media time from the file's start.
struct IntegrityFindings {
    UnplayableCause openFailure = UnplayableCause::NoCause;
    double statedDuration = 0;  // what the container declares; 0 when it declares nothing
    double dataEnd = 0;         // where the last intact packet ends
    ContainerExtent extent = ContainerExtent::Unknown;
    bool anyDecoded = false;  // at least one frame decoded without error
    // The demuxer only guessed the format and reads the zeros where the header was as media: what
    // decodes is noise, not the recording.
    bool zerosTakenForMedia = false;
    bool endReached = false;  // the pass read to where the data ends (not stopped early)
    // The file goes on after its last packet with bytes that hold nothing the demuxer could read
    // (zeros, or pages whose checks fail): data lost at its end, not a file cut short.
    bool tailLost = false;
    std::vector<TimeRange> damage;  // each damaged spot as found, in any order, overlapping
    LostIndexSummary lostIndex;     // what rebuilding a lost index found
};

// The verdict drawn from the findings. `playableShare` is in thousandths of the duration.
struct IntegrityVerdict {
    IntegrityClass verdictClass = IntegrityClass::Complete;
    UnplayableCause cause = UnplayableCause::NoCause;
    // The stated duration, or where the data ends when none is stated or a cut file states no more
    // than it holds (then `duration` equals `playableUntil`: how much is missing is unknown).
    double duration = 0;
    double playableUntil = 0;                 // where the data ends
    std::vector<TimeRange> damagedStretches;  // sorted, merged, within [0, playableUntil]
    int playableShare = 0;                    // for IndexRebuilt: of the media data's bytes
    LostIndexSummary lostIndex;

    bool operator==(const IntegrityVerdict&) const = default;
};

// Damaged spots closer than this are one stretch; data that ends this much before the stated
// duration means a cut, unless the container is whole and nothing damaged comes before the end (then
// the stated duration claims too much). Short files use a tenth of their duration instead.
inline constexpr double IntegrityToleranceSeconds = 1.0;
double integrityTolerance(double duration);

IntegrityVerdict judgeIntegrity(const IntegrityFindings& findings);

// Sorts the ranges and merges those less than `gap` apart.
std::vector<TimeRange> mergeRanges(std::vector<TimeRange> ranges, double gap);

}  // namespace movira
