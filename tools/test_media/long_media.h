#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

// Writes long_10min_1080p.mp4 and long_1min_1080p.mp4 into `folder`: full-HD H.264 and AAC made
// of one short encoded segment repeated, so that they take seconds, not minutes, to make.
Status makeLongMedia(const std::filesystem::path& folder);

}  // namespace movira::test_media
