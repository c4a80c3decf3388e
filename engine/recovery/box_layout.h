#pragma once

#include "engine/recovery/byte_source.h"

#include <cstdint>
#include <optional>

namespace movira {

// Where the media data of an ISO/QuickTime file lies whose index (`moov`) is lost.
struct LostIndexLayout {
    std::int64_t dataStart = 0;  // the first byte after the `mdat` header
    std::int64_t dataEnd = 0;    // the end of the `mdat`, or of the file where it runs past it
    bool quickTime = false;      // the brand is QuickTime's ("qt  ") rather than ISO's
};

// Recognises a file whose index is lost: top-level boxes from the file's start (`ftyp`, `wide`,
// `free`, `skip`, `mdat`) with an `mdat` but no whole `moov`: none at all, one cut by the file's
// end, or an `mdat` whose size is 0 or runs past the end. Nothing for any other file.
std::optional<LostIndexLayout> findLostIndexLayout(ByteSource& file);

}  // namespace movira
