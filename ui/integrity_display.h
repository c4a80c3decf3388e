#pragma once

#include "engine/integrity/integrity_scan.h"
#include "platform/window_handle.h"

#include <cstdint>
#include <memory>
#include <string>

namespace movira {

namespace toolkit {
class Label;
class Slider;
}  // namespace toolkit

// Damaged stretches and a missing tail are drawn in this colour, and the line that names them.
inline constexpr std::uint32_t IntegrityWarningColor = 0xFFE06000;

// Checks the previewed file in the background and shows what it finds where the user looks: a
// line above the host's text on the file-information tab, marks on the seek slider, the cause
// and the reasons that go with it on the failure page. Tells the host the final verdict once.
class IntegrityDisplay {
public:
    struct Places {
        toolkit::Label* fileInfo = nullptr;
        std::string hostFileInfo;  // the host's text, kept under the line
        toolkit::Slider* seek = nullptr;
        toolkit::Label* failCause = nullptr;
        toolkit::Label* failReasons = nullptr;
        std::int64_t fileBytes = 0;  // the size the failure page's reasons judge by
    };

    // `window` receives WM_INTEGRITY_REPORT; `host` the final verdict.
    IntegrityDisplay(Places places, platform::WindowHandle window, platform::WindowHandle host);
    ~IntegrityDisplay();
    IntegrityDisplay(const IntegrityDisplay&) = delete;
    IntegrityDisplay& operator=(const IntegrityDisplay&) = delete;

    void start(const std::string& path);
    // On the window thread: shows the scan's latest report.
    void update();

private:
    void showCause(const IntegrityVerdict& verdict);
    void showMarks(const IntegrityVerdict& verdict);
    void tellHost(const IntegrityVerdict& verdict);

    const Places places_;
    const platform::WindowHandle window_;
    const platform::WindowHandle host_;
    std::unique_ptr<IntegrityScan> scan_;
    bool hostTold_ = false;
};

}  // namespace movira
