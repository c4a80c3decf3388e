/*
 * Words an integrity report for the information line and the failure page. integrityLine chooses
 * by stage and verdictText by verdict class, while the cause of an unplayable file and the reasons
 * beside it both come from the CauseTexts table through causeTextOf. The functions share only
 * constant tables, so they can be called in any order.
 */
#include "ui/integrity_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace movira {
namespace {

constexpr const char* Heading = "完整性：";

// The reasons the failure page can give, in the order it lists them.
enum FailureReason : unsigned {
    OverSizeLimit = 1,
    FormatUnsupported = 2,
    Damaged = 4,
    LoadFailed = 8,
    // All four bits together, 1 + 2 + 4 + 8; a new reason needs its own bit, a place in this sum
    // and a text in ReasonTexts.
    AnyReason = 15,
};

// reasonsLine walks this array, so its order, and not the bit values, decides the order on the
// page.
constexpr std::pair<FailureReason, const char*> ReasonTexts[]{
    {OverSizeLimit, "文件超过30M"},
    {FormatUnsupported, "文件格式不支持"},
    {Damaged, "文件已损坏"},
    {LoadFailed, "预览加载失败"},
};

// What the failure page says of each cause the integrity pass finds, and which of the reasons
// go with it. A cause missing here names nothing and leaves every possible reason.
struct CauseText {
    UnplayableCause cause;
    const char* text;
    unsigned reasons;
};

constexpr CauseText CauseTexts[]{
    {UnplayableCause::Empty, "文件为空", Damaged},
    {UnplayableCause::HeaderDestroyed, "文件头已损坏", FormatUnsupported | Damaged},
    {UnplayableCause::NoMediaStream, "文件中没有音视频流", FormatUnsupported | Damaged},
    {UnplayableCause::NoDecoder, "缺少该编码格式的解码器", FormatUnsupported},
    {UnplayableCause::NothingDecodes, "数据无法解码", Damaged},
    {UnplayableCause::IndexLost, "索引丢失：缺少参数集", Damaged},
};

const CauseText* causeTextOf(UnplayableCause cause)
{
    for (const CauseText& entry : CauseTexts) {
        if (entry.cause == cause)
            return &entry;
    }
    // NoCause ends here, so callers must be ready for null.
    return nullptr;
}

std::string reasonsLine(unsigned reasons)
{
    std::string line;
    for (auto [reason, text] : ReasonTexts) {
        // The separator precedes each reason but the first: FormatUnsupported | Damaged gives
        // "文件格式不支持丨文件已损坏", and no bits give an empty line.
        if (reasons & reason)
            line += (line.empty() ? "" : "丨") + std::string(text);
    }
    return line;
}

std::string percent(int permille)
{
    // Integer division rounds down, so 999 still shows 99% and 100% waits for the full 1000.
    return std::to_string(permille / 10) + "%";
}

std::string stretchText(const TimeRange& stretch)
{
    // Rounded outwards so that the text covers the whole stretch: 12.4 to 15.2 s becomes
    // 00:12–00:16.
    return formatMediaTime(int(std::floor(stretch.start))) + "–" + formatMediaTime(int(std::ceil(stretch.end)));
}

std::string damagedText(const IntegrityVerdict& verdict)
{
    // The list must hold at least one stretch, because front() of an empty vector is undefined.
    // Only the first is spelled out; the ellipsis stands for the others.
    const auto& stretches = verdict.damagedStretches;
    std::string text = std::to_string(stretches.size()) + " 处损坏 " + stretchText(stretches.front());
    return stretches.size() > 1 ? text + " …" : text;
}

std::string byteCountText(std::int64_t bytes)
{
    char text[32];
    // 1572864 bytes give "1.5 MB", 524288 give "512.0 KB".
    if (bytes >= 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024 * 1024));
    else
        std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / 1024);
    return text;
}

std::string rebuiltText(const IntegrityVerdict& verdict)
{
    const LostIndexSummary& rebuilt = verdict.lostIndex;
    std::string what = rebuilt.sound ? "画面与声音" : "仅画面";
    if (rebuilt.parameters == ParameterSource::Generated)
        what += "，参数为推测";
    // Rounded down, so the line claims no more than was rebuilt.
    return "索引丢失，已从原始数据重建 " + formatMediaTime(int(std::floor(rebuilt.seconds))) + "（" + what + "）";
}

std::string verdictText(const IntegrityVerdict& verdict)
{
    switch (verdict.verdictClass) {
    case IntegrityClass::Complete:
        return "可完整播放";
    case IntegrityClass::Damaged:
        return damagedText(verdict);
    case IntegrityClass::CutShort: {
        // A file that states no more than it holds gives no total.
        const std::string rest = verdict.duration > verdict.playableUntil
                                     ? "共 " + formatMediaTime(int(std::lround(verdict.duration)))
                                     : std::string("其后已截断");
        // The playable time is rounded down so as not to promise a second that is incomplete, the
        // total to the nearest: 192.9 of 339.6 s reads 03:12 and 05:40.
        std::string text = "可播放至 " + formatMediaTime(int(std::floor(verdict.playableUntil))) + "（" + rest + "）";
        return verdict.damagedStretches.empty() ? text : text + "，另有 " + damagedText(verdict);
    }
    case IntegrityClass::Unplayable:
        return "无法播放（" + unplayableText(verdict) + "）";
    case IntegrityClass::IndexRebuilt:
        return rebuiltText(verdict);
    }
    return {};
}

}  // namespace

std::string formatMediaTime(int seconds)
{
    char text[32];
    // 3725 s gives 1:02:05: 3725 / 60 is 62 minutes, and % 60 leaves the 2 beyond the hour. Below
    // an hour the minutes need no such cut.
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

std::string unplayableCauseText(UnplayableCause cause)
{
    const CauseText* entry = causeTextOf(cause);
    return entry ? entry->text : std::string();
}

std::string failureReasons(UnplayableCause cause, std::int64_t fileBytes)
{
    // A known cause settles the reasons alone; the file size then plays no part.
    if (const CauseText* entry = causeTextOf(cause))
        return reasonsLine(entry->reasons);
    // Without a cause, a file of exactly the limit still loses the size reason: 15 with bit 1
    // cleared leaves 14.
    return reasonsLine(fileBytes > FailureSizeLimitBytes ? AnyReason : AnyReason & ~unsigned(OverSizeLimit));
}

std::string unplayableText(const IntegrityVerdict& verdict)
{
    const std::int64_t video = verdict.lostIndex.videoBytes;
    if (verdict.cause != UnplayableCause::IndexLost)
        return unplayableCauseText(verdict.cause);
    // With no video bytes the table's text for IndexLost is replaced; otherwise the amount is
    // added to it, 5242880 bytes as "5.0 MB".
    if (video == 0)
        return "索引丢失：未找到视频数据";
    return unplayableCauseText(verdict.cause) + "，文件中有 " + byteCountText(video) + " 视频数据";
}

std::string integrityLine(const IntegrityReport& report)
{
    switch (report.stage) {
    case IntegrityStage::Checking:
        // Heading is a plain pointer, and two of those cannot be added; the std::string makes this
        // a concatenation.
        return Heading + std::string("检查中 ") + percent(report.progress);
    case IntegrityStage::Refining:
        return Heading + verdictText(report.verdict) + "（细查中 " + percent(report.progress) + "）";
    case IntegrityStage::Final:
        return Heading + verdictText(report.verdict);
    }
    return {};
}

}  // namespace movira
