#pragma once

#include "engine/integrity/integrity_scan.h"

#include <cstdint>
#include <string>

namespace movira {

// The integrity line of the file-information tab, in the skin's language: the progress while the
// file is checked, then what was found ("完整性：可完整播放", "完整性：可播放至 03:12（共 05:40）", ...).
std::string integrityLine(const IntegrityReport& report);

// Why nothing of the file plays, for the failure page; empty when there is no cause.
std::string unplayableCauseText(UnplayableCause cause);
// The same, with what the verdict knows beyond the cause (how much video a file with a lost
// index holds).
std::string unplayableText(const IntegrityVerdict& verdict);

// Files larger than this the failure page may blame on their size.
inline constexpr std::int64_t FailureSizeLimitBytes = 30 * 1024 * 1024;

// The failure page's line of reasons ("文件格式不支持丨文件已损坏丨预览加载失败"): those that go
// with the cause the integrity pass found or, while none is known (NoCause), every possible one,
// the size only for a file above FailureSizeLimitBytes.
std::string failureReasons(UnplayableCause cause, std::int64_t fileBytes);

// Media time as "mm:ss", or "h:mm:ss" from an hour on.
std::string formatMediaTime(int seconds);

}  // namespace movira
