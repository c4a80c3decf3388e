#pragma once

#include <string>

#include "engine/core/av_handles.h"

namespace movira::bench {

// A file opened as FFmpeg opens any input, its streams probed; null when either fails. The floors
// and comparisons read it so, beside the player's own opening.
FormatContextPtr openProbedInput(const std::string& path);

// A decoder on one thread for stream `index` of `input`, leaving out the loop filter of the
// pictures `skipLoopFilter` names; null when there is no such stream or it cannot be opened.
CodecContextPtr openSingleThreadDecoder(const AVFormatContext& input, int index,
                                        AVDiscard skipLoopFilter = AVDISCARD_DEFAULT);

}  // namespace movira::bench
