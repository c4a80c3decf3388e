#include "engine/integrity/integrity_verdict.h"

#include <algorithm>
#include <cmath>

namespace movira {
namespace {

constexpr int WholeShare = 1000;
constexpr double ShortFileTolerance = 0.1;
// The least that a lost end of unknown length is shown as.
constexpr double ShortestLoss = 0.04;
// Where the file's tail is lost, data ending more than this before the stated duration lacks the rest:
// the tolerance for a cut does not apply, as the lost bytes prove the loss. Less is timestamps straying.
constexpr double LostEndSlack = 0.1;

IntegrityVerdict unplayable(UnplayableCause cause, double duration)
{
    IntegrityVerdict verdict;
    verdict.verdictClass = IntegrityClass::Unplayable;
    verdict.cause = cause;
    verdict.duration = duration;
    return verdict;
}

std::vector<TimeRange> clipRanges(std::vector<TimeRange> ranges, double end)
{
    std::vector<TimeRange> clipped;
    for (TimeRange range : ranges) {
        range.start = std::max(0.0, range.start);
        range.end = std::min(end, range.end);
        if (range.start < range.end)
            clipped.push_back(range);
    }
    return clipped;
}

double totalLength(const std::vector<TimeRange>& ranges)
{
    double total = 0;
    for (const TimeRange& range : ranges)
        total += range.end - range.start;
    return total;
}

int shareOf(double part, double whole)
{
    // A file with no length (a single picture) that decodes is whole.
    if (whole <= 0)
        return WholeShare;
    return std::clamp(int(std::lround(part / whole * WholeShare)), 0, WholeShare);
}

enum class Ending { Whole, Cut, Lost };

// How the data ends against the stated duration. A file whose container's structure goes on past
// its last byte is cut when its data ends early or it states no duration of its own; one whose
// every frame up to the stated duration is there is whole however much more its header claims.
// Otherwise, the end is lost where the file goes on with bytes that hold nothing and the data stops
// before the stated duration; where it stops well before, it is cut where nothing proves the stated
// duration wrong (a whole container read without damage up to the early end claims too much instead).
Ending endingOf(const IntegrityFindings& findings)
{
    const double end = findings.dataEnd;
    const double tolerance = integrityTolerance(findings.statedDuration);
    const bool endsEarly = findings.statedDuration > 0 && end < findings.statedDuration - tolerance;
    if (findings.extent == ContainerExtent::Cut)
        return endsEarly || findings.statedDuration <= 0 ? Ending::Cut : Ending::Whole;
    if (findings.tailLost && (end < findings.statedDuration - LostEndSlack || findings.statedDuration <= 0))
        return Ending::Lost;
    if (!endsEarly)
        return Ending::Whole;
    const bool damagedAtTheEnd = std::any_of(findings.damage.begin(), findings.damage.end(),
                                             [&](const TimeRange& range) { return range.end >= end - tolerance; });
    return findings.extent == ContainerExtent::Unknown || damagedAtTheEnd ? Ending::Cut : Ending::Whole;
}

}  // namespace

std::vector<TimeRange> mergeRanges(std::vector<TimeRange> ranges, double gap)
{
    std::sort(ranges.begin(), ranges.end(), [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    std::vector<TimeRange> merged;
    for (const TimeRange& range : ranges) {
        if (!merged.empty() && range.start - merged.back().end < gap)
            merged.back().end = std::max(merged.back().end, range.end);
        else
            merged.push_back(range);
    }
    return merged;
}

double integrityTolerance(double duration)
{
    return duration > 0 ? std::min(IntegrityToleranceSeconds, duration * ShortFileTolerance)
                        : IntegrityToleranceSeconds;
}

IntegrityVerdict judgeIntegrity(const IntegrityFindings& findings)
{
    const double stated = findings.statedDuration > 0 ? findings.statedDuration : findings.dataEnd;
    if (findings.openFailure != UnplayableCause::NoCause) {
        IntegrityVerdict verdict = unplayable(findings.openFailure, stated);
        verdict.lostIndex = findings.lostIndex;
        return verdict;
    }
    if (findings.zerosTakenForMedia)
        return unplayable(UnplayableCause::HeaderDestroyed, stated);
    if (!findings.anyDecoded)
        return unplayable(UnplayableCause::NothingDecodes, stated);

    const Ending ending = findings.endReached ? endingOf(findings) : Ending::Whole;
    const bool cut = ending == Ending::Cut;
    IntegrityVerdict verdict;
    verdict.duration = cut ? std::max(stated, findings.dataEnd) : stated;
    verdict.playableUntil = cut ? findings.dataEnd : verdict.duration;
    std::vector<TimeRange> damage = clipRanges(findings.damage, verdict.playableUntil);
    // Where the file states no duration, how much its lost end held is unknown.
    if (ending == Ending::Lost)
        damage.push_back({std::min(findings.dataEnd, verdict.duration - ShortestLoss), verdict.duration});
    verdict.damagedStretches = mergeRanges(damage, integrityTolerance(verdict.duration));
    if (cut)
        verdict.verdictClass = IntegrityClass::CutShort;
    else if (!verdict.damagedStretches.empty())
        verdict.verdictClass = IntegrityClass::Damaged;
    // The share is of the time that plays: damaged spots count as long as they are, not as the
    // stretches they are shown in.
    verdict.playableShare = shareOf(verdict.playableUntil - totalLength(mergeRanges(damage, 0)), verdict.duration);
    // A rebuilt index ends where the data ends: what plays is told by the media data found.
    if (findings.lostIndex.rebuilt) {
        verdict.verdictClass = IntegrityClass::IndexRebuilt;
        verdict.playableShare = findings.lostIndex.playableShare;
        verdict.lostIndex = findings.lostIndex;
    }
    return verdict;
}

}  // namespace movira
