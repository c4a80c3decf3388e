#pragma once

#include "engine/core/av_handles.h"
#include "engine/recovery/lost_index_summary.h"

#include <string>

namespace movira {

// The intact recording of the same device that lost indexes are rebuilt with (the launch item
// reference_path_name_, narrow UTF-8); empty for none. Set once, before files are opened; read by
// every later rebuild.
void setLostIndexReference(const std::string& path);
std::string lostIndexReference();

// Opens the file at `path` whose index is lost through an index rebuilt in memory from its media
// data: the demuxer reads the rebuilt index and then the file's own bytes, which are never
// written. Null when the file is no such file or nothing of it can be rebuilt; `summary` (when
// given) says what was found either way. `interrupt` gives up the scan and every later read.
FormatContextPtr openLostIndexFile(const std::string& path, AVIOInterruptCB interrupt, LostIndexSummary* summary);

}  // namespace movira
