#pragma once

#include "engine/core/av_headers.h"

namespace movira {

// The stream is a song's cover picture (the attached-picture disposition): one still picture that
// comes with the input's header, not a stream of moving pictures. False for no stream.
inline bool isCoverPicture(const AVStream* stream)
{
    return stream && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

}  // namespace movira
