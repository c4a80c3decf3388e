/*
 * Splits a count of seconds by division and remainder, so 3725 gives "01:02:05".
 */
#include "ui/clock_text.h"

#include <cstdio>

namespace movira {

std::string formatClock(std::int32_t seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600), int((seconds / 60) % 60),
                  int(seconds % 60));
    return text;
}

}  // namespace movira
