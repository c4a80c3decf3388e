#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

// "long_clip.mp4": forty seconds of small pictures and the tone, long enough for skips of five
// and thirty seconds in both directions.
Status writeLongClip(const std::filesystem::path& folder);

}  // namespace movira::test_media
