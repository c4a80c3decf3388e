#pragma once

#include "engine/core/av_headers.h"

namespace movira {

// Whether the container's headers, as avformat_open_input read them, already state what playback
// needs of every audio, video and subtitle stream: its codec, a picture size or a sample rate and
// channels, and its start; and the file's duration. Probing (avformat_find_stream_info) then
// only decodes the first pictures to learn their pixel format, which the decoder learns anyway.
// A file whose streams appear only while reading, with two streams of one kind (the choice between
// them weighs what probing read) or with anything unstated is not.
bool headersStateStreams(const AVFormatContext& input);

// Sets the input's start, and lengthens its duration to the streams' end, from the stated streams,
// as probing would.
void takeTimingsFromStreams(AVFormatContext& input);

}  // namespace movira
