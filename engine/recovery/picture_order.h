#pragma once

#include "engine/recovery/byte_source.h"
#include "engine/recovery/video_scan.h"

#include <cstdint>
#include <vector>

namespace movira {

// When each picture, in decoding order, is shown: its position in display order minus its
// position in decoding order, from the picture order counts of its first slice. The counts start
// again at every IDR picture. Pictures whose slice header cannot be read keep their place.
std::vector<std::int32_t> displayShifts(ByteSource& file, const VideoScan& video, const ParameterSets& sets);

}  // namespace movira
