#pragma once

#include "engine/core/av_handles.h"
#include "engine/recovery/byte_source.h"

#include <memory>

namespace movira {

// Opens the bytes of `source` with the named demuxer, reading through I/O of our own: no file
// name reaches FFmpeg, so no protocol or second file is ever opened. `interrupt` gives up every
// read. The input owns `source` (released after it closes); null when it cannot be opened.
FormatContextPtr openFromSource(std::unique_ptr<ByteSource> source, const char* formatName, AVIOInterruptCB interrupt);

}  // namespace movira
