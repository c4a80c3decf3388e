#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

// Files shaped like the ones users bring rather than the tidy main set: captures whose timestamps
// start late (MPEG-TS and MPEG-PS, one over an hour in), a raw H.264 stream with no duration, a
// sound under one second, a long low-rate MP3 with a cover, subtitles that outlast the pictures,
// a 1 fps clip and a Matroska file whose declared duration is longer than its streams.
Status writeRealWorldFiles(const std::filesystem::path& folder);

}  // namespace movira::test_media
