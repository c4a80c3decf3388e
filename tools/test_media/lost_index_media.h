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
// ("h264_gen_<size>"), with CAVLC ("h264_gen_cavlc"), in portrait at QP 40 ("h264_gen_720x1280_qp40") and
// with many slices a picture ("h264_gen_slices"). "h264_aac.foreign.mp4" has a foreign 64 KiB cluster inside its media
// data and lost its index too.
Status makeLostIndexMedia(const std::filesystem::path& folder);

// Writes into `folder` one-second H.264 recordings in many encoder settings (sizes from 176x144 to
// 4K, portrait, CAVLC, constant QPs, several slices, one size outside the common ones), each intact
// ("<name>.mp4") and cut at 70 % of its bytes ("<name>.cut70.mp4") so that its index is lost, with
// the parameter sets only in the lost index: for the benchmark of generating them.
Status makeParameterSearchMedia(const std::filesystem::path& folder);

// Writes a full-HD H.264 + AAC camera recording of at least `bytes` bytes at `path` whose index is
// lost (the file ends before it), for the rebuild's benchmark.
Status makeLargeLostIndex(const std::filesystem::path& path, std::int64_t bytes);

}  // namespace movira::test_media
