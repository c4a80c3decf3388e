#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

// Writes into `folder / "encoders"` short files made by the encoders and muxers that the files
// users bring come from, with their own quirks left in: Ogg Vorbis, Opus (pre-skip) and Theora,
// FLAC, ASF (WMV 8 with WMA 2), an MPEG-1 program stream, WebM with VP9
// (hidden alternate reference frames) and Opus, AVI with MPEG-4 and MP3 with and without its
// index, Matroska whose sound outlasts its pictures, and a WAV whose header states 8 bytes more
// than it holds. Their damaged copies go to `folder / "encoders/damaged"`.
Status makeEncoderCorpus(const std::filesystem::path& folder);

}  // namespace movira::test_media
