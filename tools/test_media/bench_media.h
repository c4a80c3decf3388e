#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

// Writes the benchmarks' files into `folder`: bench_1080p_camera.mp4 (20 s of 1920x1080 H.264 at about
// 6 Mb/s with AAC), bench_720p_camera.mp4 (18 s of 1280x720 H.264 at 3 Mb/s with AAC),
// bench_480p_mpeg4.avi (9 s of 854x480 MPEG-4 part 2 with MP3), bench_2160p_h264.mp4 and bench_2160p_hevc.mp4 (10 s of
// 3840x2160 each). Their pictures are a moving, noisy texture, so that they cost what camera video of that size costs
// to decode, not what a flat generated picture costs.
Status writeBenchMedia(const std::filesystem::path& folder);

}  // namespace movira::test_media
