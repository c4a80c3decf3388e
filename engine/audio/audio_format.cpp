/*
 * Turns a channel count into libavutil's default channel mask, and a mask back into a count.
 */
#include "engine/audio/audio_format.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/common.h>
}

namespace movira {

uint64_t defaultChannelLayout(int channels)
{
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    // The union holds a mask only in native order; 2 channels give 0x3, which channelCount()
    // counts back to 2.
    const uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    av_channel_layout_uninit(&layout);
    return mask;
}

int channelCount(uint64_t channelLayout)
{
    return av_popcount64(channelLayout);
}

}  // namespace movira
