#include "engine/integrity/integrity_verdict.h"

#include <algorithm>
#include <cmath>

namespace movira {
namespace {

constexpr int WholeShare = 1000;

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

// The file lacks its end: its container says so, or the data stops well before the stated duration
// where nothing proves the stated duration wrong (a whole container read without damage up to the
// early end claims too much instead).
bool isCut(const IntegrityFindings& findings)
{
    if (findings.extent == ContainerExtent::Cut)
        return true;
    const double end = findings.dataEnd;
    const bool endsEarly = findings.statedDuration > 0 && end < findings.statedDuration - IntegrityToleranceSeconds;
    const bool damagedAtTheEnd =
        std::any_of(findings.damage.begin(), findings.damage.end(),
                    [end](const TimeRange& range) { return range.end >= end - IntegrityToleranceSeconds; });
    return endsEarly && (findings.extent == ContainerExtent::Unknown || damagedAtTheEnd);
}

}  // namespace

std::vector<TimeRange> mergeRanges(std::vector<TimeRange> ranges, double gap)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    std::vector<TimeRange> merged;
    for (const TimeRange& range : ranges) {
        if (!merged.empty() && range.start - merged.back().end < gap)
            merged.back().end = std::max(merged.back().end, range.end);
        else
            merged.push_back(range);
    }
    return merged;
}

IntegrityVerdict judgeIntegrity(const IntegrityFindings& findings)
{
    const double duration = findings.statedDuration > 0 ? findings.statedDuration : findings.dataEnd;
    if (findings.openFailure != UnplayableCause::NoCause) {
        IntegrityVerdict verdict = unplayable(findings.openFailure, duration);
        verdict.lostIndex = findings.lostIndex;
        return verdict;
    }
    if (findings.zerosTakenForMedia)
        return unplayable(UnplayableCause::HeaderDestroyed, duration);
    if (!findings.anyDecoded)
        return unplayable(UnplayableCause::NothingDecodes, duration);

    const bool cut = findings.endReached && isCut(findings);
    IntegrityVerdict verdict;
    verdict.duration = cut ? std::max(duration, findings.dataEnd) : duration;
    verdict.playableUntil = cut ? findings.dataEnd : duration;
    verdict.damagedStretches =
        mergeRanges(clipRanges(findings.damage, verdict.playableUntil), IntegrityToleranceSeconds);
    if (cut)
        verdict.verdictClass = IntegrityClass::CutShort;
    else if (!verdict.damagedStretches.empty())
        verdict.verdictClass = IntegrityClass::Damaged;
    verdict.playableShare =
        shareOf(verdict.playableUntil - totalLength(verdict.damagedStretches), verdict.duration);
    // A rebuilt index ends where the data ends: what plays is told by the media data found.
    if (findings.lostIndex.rebuilt) {
        verdict.verdictClass = IntegrityClass::IndexRebuilt;
        verdict.playableShare = findings.lostIndex.playableShare;
        verdict.lostIndex = findings.lostIndex;
    }
    return verdict;
}

}  // namespace movira
