#pragma once

#include <filesystem>

#include "tools/test_media/status.h"

namespace movira::test_media {

// Writes into `folder / "damaged"` the damaged copies of each intact medium of the set in
// `folder`, the ways recovered files come back broken: cut short at 1, 10, 50, 90 and 99 % of
// the bytes, a zero-filled hole at 30 % (256 KiB, or a fifth of a smaller file), every 997th
// byte flipped from 10 % on, the first 4 KiB zeroed and the last 10 % zeroed. A copy of
// "name.ext" is named "name.how.ext", so that its extension is still the one the player sees.
Status makeDamagedMedia(const std::filesystem::path& folder);

// Writes those damaged copies of the file at `source` into the folder `target`.
Status writeDamagedCopies(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace movira::test_media
