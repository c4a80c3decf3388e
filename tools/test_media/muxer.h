#pragma once

#include <filesystem>
#include <span>

#include "tools/test_media/encoded_stream.h"

namespace movira::test_media {

using MuxerOptions = EncoderOptions;

// Writes the streams, in the given order, into a container of the named format at `path`,
// packets interleaved by decoding time. `options` are the container's options or
// the muxer's private ones.
Status muxStreams(const std::filesystem::path& path, const char* format, std::span<const EncodedStream* const> streams,
                  MuxerOptions options = {});

// The same, written under a temporary name and renamed to `path` only when complete.
Status writeContainer(const std::filesystem::path& path, const char* format,
                      std::span<const EncodedStream* const> streams, MuxerOptions options = {});

}  // namespace movira::test_media
