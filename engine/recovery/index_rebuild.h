#pragma once

#include "engine/recovery/box_layout.h"
#include "engine/recovery/lost_index_summary.h"
#include "engine/recovery/reference_recording.h"

#include <functional>
#include <optional>
#include <vector>

namespace movira {

// The rebuilt start of a file whose index is lost (see writeMovieStart), to be read in front of
// the file's own bytes.
struct RebuiltIndex {
    std::vector<std::uint8_t> movieStart;
    LostIndexSummary summary;
};

struct RebuildOptions {
    const ReferenceRecording* reference = nullptr;
    std::function<bool()> stopRequested;
};

// Scans the media data of `file` (laid out as `layout` says) for pictures and sound and builds an
// index for them. Nothing when no picture can be decoded; `summary` then says what was found.
std::optional<RebuiltIndex> rebuildIndex(ByteSource& file, const LostIndexLayout& layout, const RebuildOptions& options,
                                         LostIndexSummary& summary);

}  // namespace movira
