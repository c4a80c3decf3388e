/*
 * Writes by byte count, so the text needs no terminating zero.
 */
#include "platform/debug_output.h"

#include <cstdio>

namespace movira::platform {

void outputDebugString(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace movira::platform
