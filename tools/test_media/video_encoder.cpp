/*
 * Encodes numbered test pictures as H.264 and joins separately encoded segments. A single frame is
 * redrawn for every picture, and the same number sets both what it shows and when it is shown.
 * Once all pictures are sent the stream is finished; any failure ends the work early and is
 * returned.
 */
#include "tools/test_media/video_encoder.h"

#include "tools/test_media/test_picture.h"

namespace movira::test_media {
namespace {

Status openVideoEncoder(const VideoSettings& settings, CodecContextPtr& encoder)
{
    auto configure = [&settings](AVCodecContext& context) {
        context.width = settings.width;
        context.height = settings.height;
        context.pix_fmt = AV_PIX_FMT_YUV420P;
        context.time_base = {1, FramesPerSecond};
        context.framerate = {FramesPerSecond, 1};
        // One key frame a second keeps seeking in tests cheap.
        context.gop_size = FramesPerSecond;
        context.thread_count = 1;
        if (settings.globalHeader)
            context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    };
    // x264's macroblock tree made the output depend on stale heap contents here (runs from
    // different folders differed); without it every run writes the same bytes.
    return openEncoder("libx264", configure, {{"preset", "veryfast"}, {"x264-params", "mbtree=0"}}, encoder);
}

}  // namespace

Status allocatePicture(int width, int height, FramePtr& frame)
{
    frame.reset(av_frame_alloc());
    if (!frame)
        return Status::failure("cannot allocate a video frame");
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // An alignment of 0 lets FFmpeg choose, so rows may be longer than the width and drawing has
    // to step by linesize.
    return checkAv(av_frame_get_buffer(frame.get(), 0), "allocating a video frame");
}

Status encodeVideo(const VideoSettings& settings, EncodedStream& stream)
{
    CodecContextPtr encoder;
    FramePtr frame;
    Status status = openVideoEncoder(settings, encoder);
    if (status.ok())
        status = allocatePicture(settings.width, settings.height, frame);
    for (int index = 0; status.ok() && index < settings.frameCount; ++index) {
        // The encoder may still hold a reference to the previous picture. This gives the frame its
        // own buffer in that case, and must come before drawing, or queued pictures would change.
        status = checkAv(av_frame_make_writable(frame.get()), "making a video frame writable");
        if (!status.ok())
            break;
        // With firstFrame 50, the first picture shows 50 and is timed at 2 s.
        int number = settings.firstFrame + index;
        drawTestPicture(*frame, number);
        frame->pts = number;
        status = encodeFrame(*encoder, frame.get(), stream);
    }
    if (status.ok())
        status = finishVideoStream(*encoder, stream);
    return status;
}

void appendPackets(EncodedStream& stream, EncodedStream& later)
{
    for (auto& packet : later.packets) {
        // Converts units only and adds no offset, so the later segment must have been encoded with
        // a firstFrame that follows this stream.
        av_packet_rescale_ts(packet.get(), later.timeBase, stream.timeBase);
        stream.packets.push_back(std::move(packet));
    }
    // The moved-from handles are null, so they are dropped rather than left for a later reader.
    later.packets.clear();
}

}  // namespace movira::test_media
