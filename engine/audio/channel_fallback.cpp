/*
 * Looks up the next count: 8 clamps to 7, giving 6.
 */
#include "engine/audio/channel_fallback.h"

#include <algorithm>

namespace movira {

int nextChannelCount(int refusedCount)
{
    return ChannelFallback[std::clamp(refusedCount, 0, 7)];
}

}  // namespace movira
