#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

// Writes long_10min_1080p.mp4 and long_1min_1080p.mp4 into `folder`: full-HD H.264 and AAC made
// of one short encoded segment repeated, so that they take seconds, not minutes, to make.
Status makeLongMedia(const std::filesystem::path& folder);

struct EncodedStream;
// The segment's sound: 4.8 s of the tone, AAC at 48 kHz.
Status encodeSegmentSound(EncodedStream& audio);
// Writes `repeats` copies of a segment of 120 pictures at 25 a second and its sound one after
// the other into an MP4 at `path`.
Status writeLong(const std::filesystem::path& path, const EncodedStream& video, const EncodedStream& audio,
                 int repeats);

}  // namespace movira::test_media
