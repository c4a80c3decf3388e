#pragma once

#include "tools/test_media/encoded_stream.h"

namespace movira::test_media {

constexpr int CoverSize = 64;

// Encodes a square PNG picture as one attached-picture packet (an audio file's cover art).
Status encodeCover(EncodedStream& stream);

}  // namespace movira::test_media
