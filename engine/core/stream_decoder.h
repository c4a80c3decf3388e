#pragma once

#include "engine/core/av_handles.h"

namespace movira {

// The chosen stream of one kind and the decoder opened for it.
struct StreamDecoder {
    // Not owned: belongs to the input. Null when the file has no usable stream of this kind.
    AVStream* stream = nullptr;
    CodecContextPtr codec;
};

}  // namespace movira
