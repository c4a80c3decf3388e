#pragma once

#include "app/launch_parameters.h"
#include "platform/command_line.h"
#include "platform/text_encoding.h"

#include <string>

namespace movira::test {

// What the player makes of a launch line that the host passed as its one argument.
inline PreviewRequest readLaunchLine(const std::string& line)
{
    PreviewRequest request;
    readLaunchParameters(platform::composeCommandLine("/opt/movira/Movira.exe", {line}), request);
    return request;
}

inline std::string utf8(const std::u16string& text)
{
    return platform::utf16ToUtf8(text);
}

}  // namespace movira::test
