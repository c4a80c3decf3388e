/*
 * Converts decoded frames to YUV 4:2:0 at the shown size with swscale. scale and prepareFor both
 * pass through sourceFormatOf and prepare, so a context made ahead of time is found again by the
 * first frame if its size, format, range and target agree. Any difference in that key rebuilds the
 * context.
 */
#include "engine/video/picture_scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace movira {

SourceFormat sourceFormatOf(AVPixelFormat format, AVColorRange range)
{
    // An unspecified range counts as studio range, unless the format itself is one of the
    // full-range ones below.
    const bool full = range == AVCOL_RANGE_JPEG;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return {AV_PIX_FMT_YUV420P, true};
    case AV_PIX_FMT_YUVJ422P:
        return {AV_PIX_FMT_YUV422P, true};
    case AV_PIX_FMT_YUVJ444P:
        return {AV_PIX_FMT_YUV444P, true};
    case AV_PIX_FMT_YUVJ440P:
        return {AV_PIX_FMT_YUV440P, true};
    case AV_PIX_FMT_YUVJ411P:
        return {AV_PIX_FMT_YUV411P, true};
    default:
        return {format, full};
    }
}

PictureScaler::~PictureScaler()
{
    sws_freeContext(context_);
}

bool PictureScaler::prepare(const Key& key)
{
    // The key is stored even when swscale refuses it, so a matching key alone proves nothing:
    // without a context the next call tries again.
    if (context_ && key == key_)
        return true;
    sws_freeContext(context_);
    key_ = key;
    context_ = sws_getContext(key.sourceWidth, key.sourceHeight, key.format, key.width, key.height, AV_PIX_FMT_YUV420P,
                              ScaleFilter, nullptr, nullptr, nullptr);
    if (!context_) {
        av_log(nullptr, AV_LOG_FATAL, "Cannot initialize the conversion context\n");
        return false;
    }
    // Both sides keep swscale's default (BT.601) matrix; only the source's range is stated.
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    // The target range is 0 (studio) whatever the source has. Brightness stays at 0, and contrast
    // and saturation are 16.16 fixed point, where 1 << 16 means 1.0, unchanged.
    sws_setColorspaceDetails(context_, coefficients, key.fullRange ? 1 : 0, coefficients, 0, 0, 1 << 16, 1 << 16);
    return true;
}

bool PictureScaler::prepareFor(int sourceWidth, int sourceHeight, AVPixelFormat format, AVColorRange range, int width,
                               int height)
{
    const SourceFormat source = sourceFormatOf(format, range);
    return prepare({sourceWidth, sourceHeight, source.format, source.fullRange, width, height});
}

bool PictureScaler::scale(const AVFrame& frame, const PicturePlanes& target, int width, int height)
{
    if (!prepareFor(frame.width, frame.height, AVPixelFormat(frame.format), frame.color_range, width, height))
        return false;
    // swscale takes four plane pointers and pitches; the fourth, for alpha, stays empty.
    uint8_t* const planes[4] = {target.y.pixels, target.u.pixels, target.v.pixels, nullptr};
    const int pitches[4] = {target.y.pitch, target.u.pitch, target.v.pitch, 0};
    sws_scale(context_, frame.data, frame.linesize, 0, frame.height, planes, pitches);
    return true;
}

}  // namespace movira
