#pragma once

#include "engine/sub/subtitle_blend.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

struct AVFrame;

namespace movira {

// The filter pictures are scaled with; chosen by the engine benchmark's comparison of cost and
// fidelity at the video area's size: from 480p, 720p, 1080p and 2160p down to 594x334, the area
// filter costs what bilinear costs or less (1.4 instead of 2.6 ms a picture from 2160p) and comes
// nearer both an area-averaged and a Lanczos reference (31.2 against 29.8 dB from 1080p for the
// latter). Fast bilinear is cheaper but aliases (23 dB), bicubic is sharper but costs twice as much.
inline constexpr int ScaleFilter = SWS_AREA;
inline constexpr const char* ScaleFilterName = "swscale area";

// The pixel format swscale should be told for `format`, and whether its samples use the full
// 0-255 range: the deprecated full-range ("J") formats become their plain twins with the range
// stated, so that swscale converts the range without warning about the format.
struct SourceFormat {
    AVPixelFormat format;
    bool fullRange;
};
SourceFormat sourceFormatOf(AVPixelFormat format, AVColorRange range);

// Scales and converts decoded pictures into studio-range YUV 4:2:0 planes of a chosen size. One
// swscale context is kept while the source and target stay the same.
class PictureScaler {
public:
    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // Fills the target planes (YUV order) of width × height from the frame. False when swscale
    // refuses the conversion.
    bool scale(const AVFrame& frame, const PicturePlanes& target, int width, int height);
    // Makes the context for pictures of this size, format and range scaled to width × height ahead
    // of the first of them. False when swscale refuses the conversion.
    bool prepareFor(int sourceWidth, int sourceHeight, AVPixelFormat format, AVColorRange range, int width, int height);

private:
    struct Key {
        int sourceWidth, sourceHeight;
        AVPixelFormat format;
        bool fullRange;
        int width, height;
        bool operator==(const Key&) const = default;
    };
    bool prepare(const Key& key);

    SwsContext* context_ = nullptr;
    Key key_{};
};

}  // namespace movira
