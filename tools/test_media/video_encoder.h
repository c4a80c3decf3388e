#pragma once

#include "tools/test_media/encoded_stream.h"

namespace movira::test_media {

constexpr int FramesPerSecond = 25;

struct VideoSettings {
    int width = 320;
    int height = 240;
    int frameCount = 5 * FramesPerSecond;
    // Number of the first picture; its time is firstFrame / FramesPerSecond seconds.
    int firstFrame = 0;
    // Headers out of band (MP4, Matroska) rather than repeated in the stream (MPEG-TS).
    bool globalHeader = true;
};

// A writable YUV 4:2:0 picture of the given size, as every video encoder here takes them.
Status allocatePicture(int width, int height, FramePtr& frame);

// Encodes the test pictures with x264 on one thread with fixed settings, so runs are repeatable.
Status encodeVideo(const VideoSettings& settings, EncodedStream& stream);

// Moves the packets of a later segment, already timed after `stream`, to the end of `stream`.
void appendPackets(EncodedStream& stream, EncodedStream& later);

}  // namespace movira::test_media
