#pragma once

#include <cstddef>
#include <cstdint>

// The fuzz targets, each a function of one input. libFuzzer calls them through fuzz_entry.cpp in
// the clang build; the regression test replays kept inputs through them in every build.
namespace movira::fuzz {

// The input as UTF-16 text (two bytes a code unit), read as the player's command line.
int launchParameters(const std::uint8_t* data, std::size_t size);
// The input as up to three layout files of a package beside the skin's own layouts; the first is
// built, and may include the others, the skin's files or itself.
int layoutBuilder(const std::uint8_t* data, std::size_t size);
// The input as a media file in memory: opened as the player opens files, then a bounded number of
// packets of every stream decoded.
int mediaDecoding(const std::uint8_t* data, std::size_t size);
// The input as the media data after an `ftyp` box of a file whose index is lost: recognised,
// scanned for pictures and sound, their order counted and an index written.
int lostIndexScan(const std::uint8_t* data, std::size_t size);

}  // namespace movira::fuzz
