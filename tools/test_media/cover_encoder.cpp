/*
 * Draws one small RGB picture, sends it through the PNG encoder and drains that encoder into the
 * caller's stream, which is then marked as an attached picture. The status guards each step,
 * because the frame and the encoder are only usable once the step before has succeeded.
 */
#include "tools/test_media/cover_encoder.h"

#include <cstdint>

namespace movira::test_media {
namespace {

Status openCoverEncoder(CodecContextPtr& encoder)
{
    auto configure = [](AVCodecContext& context) {
        context.width = CoverSize;
        context.height = CoverSize;
        context.pix_fmt = AV_PIX_FMT_RGB24;
        // A still has no frame rate, but the encoder refuses to open without a time base.
        context.time_base = {1, 1};
    };
    return openEncoder("png", configure, {}, encoder);
}

// A diagonal colour gradient.
void drawCover(AVFrame& frame)
{
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            // Rows are reached through linesize, which may be larger than the 192 bytes of 64 RGB
            // pixels.
            std::uint8_t* pixel = frame.data[0] + y * frame.linesize[0] + 3 * x;
            // Stays within a byte: the last column gives 63 * 255 / 64 = 251.
            pixel[0] = static_cast<std::uint8_t>(x * 255 / CoverSize);
            pixel[1] = static_cast<std::uint8_t>(y * 255 / CoverSize);
            pixel[2] = 160;
        }
}

}  // namespace

Status encodeCover(EncodedStream& stream)
{
    CodecContextPtr encoder;
    Status status = openCoverEncoder(encoder);
    FramePtr frame(av_frame_alloc());
    if (status.ok() && !frame)
        status = Status::failure("cannot allocate a picture");
    if (status.ok()) {
        frame->format = AV_PIX_FMT_RGB24;
        frame->width = CoverSize;
        frame->height = CoverSize;
        status = checkAv(av_frame_get_buffer(frame.get(), 0), "allocating the cover picture");
    }
    if (status.ok()) {
        drawCover(*frame);
        frame->pts = 0;
        status = encodeFrame(*encoder, frame.get(), stream);
    }
    if (status.ok())
        status = finishStream(*encoder, stream);
    // Set after a failure too, so the returned status, not this flag, tells whether the stream
    // holds a cover.
    stream.attachedPicture = true;
    return status;
}

}  // namespace movira::test_media
