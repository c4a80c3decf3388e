#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

// Writes `folder / "damaged" / "audio_only.lostfirst.mp3"`: audio_only.mp3 of `folder` with its tags
// and its Info frame intact but the frames after them lost, zero-filled as lost clusters read back.
Status makeLostMp3Head(const std::filesystem::path& folder);

}  // namespace movira::test_media
