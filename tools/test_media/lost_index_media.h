#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

// Writes into `folder / "lost_index"` camera-like recordings whose index (`moov`, written last)
// is lost: for each camera setting an intact recording, its copies cut at 30, 70 and 95 % of the
// bytes, and a second, shorter intact clip with other pictures as the reference. The settings:
// H.264 + AAC in MP4 with the parameter sets only in the index ("h264_aac"), the same with them
// repeated before every key frame ("h264_inband"), H.265 + AAC in MP4 ("h265_aac"), H.264 + PCM in
// MOV ("h264_pcm"), and H.264 at 320x240, 640x360 and 1280x720 for generating parameter sets
// ("h264_gen_<size>"). "h264_aac.foreign.mp4" has a foreign 64 KiB cluster inside its media data
// and lost its index too.
Status makeLostIndexMedia(const std::filesystem::path& folder);

// Writes a full-HD H.264 + AAC camera recording of at least `bytes` bytes at `path` whose index is
// lost (the file ends before it), for the rebuild's benchmark.
Status makeLargeLostIndex(const std::filesystem::path& path, std::int64_t bytes);

}  // namespace movira::test_media
