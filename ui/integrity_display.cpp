/*
 * Carries the findings of a background scan of the previewed file to the controls and the host.
 * The scan's callback only posts WM_INTEGRITY_REPORT to the window; update then fetches the latest
 * report itself and spreads it over the label, the slider marks and the failure page. Until start
 * has made a scan, update does nothing.
 */
#include "ui/integrity_display.h"

#include "app/host_link.h"
#include "platform/posted_messages.h"
#include "toolkit/label.h"
#include "toolkit/slider.h"
#include "ui/integrity_text.h"
#include "ui/player_messages.h"

#include <cstdio>
#include <vector>

namespace movira {
namespace {

// A Refining verdict counts too, so the line takes the warning colour before the result is final.
bool isWarning(const IntegrityReport& report)
{
    return report.stage != IntegrityStage::Checking && report.verdict.verdictClass != IntegrityClass::Complete;
}

std::string colorTag(std::uint32_t color)
{
    char tag[32];
    // Eight hex digits, alpha first: 0xFFE06000 gives "{c #FFE06000}".
    std::snprintf(tag, sizeof tag, "{c #%08X}", unsigned(color));
    return tag;
}

}  // namespace

IntegrityDisplay::IntegrityDisplay(Places places, platform::WindowHandle window, platform::WindowHandle host)
    : places_(std::move(places)), window_(window), host_(host)
{
}

IntegrityDisplay::~IntegrityDisplay() = default;

void IntegrityDisplay::start(const std::string& path)
{
    const platform::WindowHandle window = window_;
    // The callback holds a copy of the window handle and not this, so it touches no member of the
    // display.
    scan_ = std::make_unique<IntegrityScan>(path, IntegrityScan::Options{},
                                            [window] { platform::postMessage(window, WM_INTEGRITY_REPORT, 0, 0); });
}

void IntegrityDisplay::update()
{
    if (!scan_)
        return;
    const IntegrityReport report = scan_->report();
    std::string line = integrityLine(report);
    if (isWarning(report))
        line = colorTag(IntegrityWarningColor) + line + "{/c}";
    // Built anew from the kept host text each time; appending to the label would pile up lines.
    if (places_.fileInfo)
        places_.fileInfo->setText(line + "{n}" + places_.hostFileInfo);
    if (report.stage == IntegrityStage::Checking)
        return;
    showMarks(report.verdict);
    if (report.verdict.cause != UnplayableCause::NoCause)
        showCause(report.verdict);
    if (report.stage == IntegrityStage::Final)
        tellHost(report.verdict);
}

void IntegrityDisplay::showCause(const IntegrityVerdict& verdict)
{
    if (places_.failCause)
        places_.failCause->setText("检测结果：" + unplayableText(verdict));
    if (places_.failReasons)
        places_.failReasons->setText(failureReasons(verdict.cause, places_.fileBytes));
}

void IntegrityDisplay::showMarks(const IntegrityVerdict& verdict)
{
    if (!places_.seek)
        return;
    std::vector<toolkit::SliderMark> marks;
    for (const TimeRange& stretch : verdict.damagedStretches)
        marks.push_back({stretch.start, stretch.end});
    // The missing tail: playable until 192 s of 340 s adds a mark from 192 to 340.
    if (verdict.verdictClass == IntegrityClass::CutShort)
        marks.push_back({verdict.playableUntil, verdict.duration});
    places_.seek->setMarks(std::move(marks), IntegrityWarningColor);
}

void IntegrityDisplay::tellHost(const IntegrityVerdict& verdict)
{
    if (hostTold_)
        return;
    // update can see the Final stage more than once; the flag keeps the host to one message.
    hostTold_ = true;
    platform::postMessage(host_, WM_PREVIEW_VERDICT, int(verdict.verdictClass), verdict.playableShare);
}

}  // namespace movira
