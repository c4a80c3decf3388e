#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/av_handles.h"

namespace movira::test {

// Opens a media file and reads its stream information; null when either fails.
FormatContextPtr openMedia(const std::string& path);

// The index of the first stream of the type (attached pictures counted apart), or -1.
int findStream(const AVFormatContext& input, AVMediaType type, bool attachedPicture = false);

// Opens a decoder for the stream; null when there is none.
CodecContextPtr openDecoder(const AVStream& stream);

// Decodes every audio or video frame of one stream to the end of the file.
void decodeFrames(AVFormatContext& input, int streamIndex, const std::function<void(const AVFrame&)>& onFrame);

}  // namespace movira::test
