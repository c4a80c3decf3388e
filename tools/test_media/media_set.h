#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

enum class BenchMedia { Skip, Include };

// Writes the test media files into `folder` (created if missing); with BenchMedia::Include also
// the benchmarks' files (writeBenchMedia).
Status makeTestMedia(const std::filesystem::path& folder, BenchMedia bench);

}  // namespace movira::test_media
