#pragma once

#include <cstdint>
#include <string>

namespace movira {

// Whether a file holds all the bytes that its container's own structure says it has.
enum class ContainerExtent {
    Unknown,  // the container states no length of its own (bare frames, program streams)
    Whole,    // the structure ends where the file ends
    Cut,      // the structure goes on past the file's last byte: the file was cut
};

// Reads the structure's length for the containers that state one: Matroska (its segment's size),
// MP4/QuickTime (its top-level boxes), RIFF (WAV, AVI), MPEG-TS (whole packets of fixed size), Ogg
// (its last page whole and marked the end of its stream) and MPEG program streams (the last pack's
// packets whole, or the end code).
// `formatName` is the demuxer's name.
ContainerExtent containerExtent(const std::string& path, const std::string& formatName);

// The seconds of sound a WAV file's header states: its data chunk's size at the byte rate of its
// format chunk; 0 when the file is no WAV or states neither.
double waveStatedSeconds(const std::string& path);

// The seconds of pictures an AVI's main header states: its frame count at its frame interval; 0 when
// the file is no AVI or states neither.
double aviStatedSeconds(const std::string& path);

// The bytes from `from`, where a chunk of an AVI's movie list begins, up to `to` that do not make whole
// chunks: data lost between the two, which the demuxer skipped looking for the next chunk. 0 when
// chunks lead from one to the other (those of streams not read, indexes, padding).
std::int64_t aviBytesLostBetween(const std::string& path, std::int64_t from, std::int64_t to);

// How many zero bytes the file at `path` ends with.
std::int64_t trailingZeroBytes(const std::string& path);

// The length of the ID3v2 tags that the file at `path` starts with; 0 when it starts with none.
std::int64_t leadingTagsLength(const std::string& path);

// How many zero bytes the file at `path` holds from `offset` on, up to the first byte that is not zero.
std::int64_t zeroBytesFrom(const std::string& path, std::int64_t offset);

}  // namespace movira
