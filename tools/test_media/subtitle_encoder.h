#pragma once

#include <cstdint>
#include <span>

#include "tools/test_media/encoded_stream.h"

namespace movira::test_media {

// When one subtitle is shown, in milliseconds from the start of the file.
struct SubtitleCue {
    std::int64_t startMs;
    std::int64_t endMs;
};

// The subtitles of every file that has a subtitle stream.
constexpr SubtitleCue TestSubtitles[] = {{500, 1500}, {2000, 3000}, {3500, 4500}};

// Encodes one DVD bitmap subtitle (four-colour palette) per cue, each packet timed at its
// cue's start and lasting until its end; the time base is milliseconds.
Status encodeSubtitles(std::span<const SubtitleCue> cues, int videoWidth, int videoHeight, EncodedStream& stream);

}  // namespace movira::test_media
