#pragma once

extern "C" {
#include <libavutil/frame.h>
}

namespace movira::test_media {

// Draws picture `number` into a writable YUV 4:2:0 frame: a gradient, a bar that moves a little
// with every picture, and the picture's number as a row of on/off blocks, so that tests can tell
// pictures apart and read their order back.
void drawTestPicture(AVFrame& frame, int number);

// Reads back the number shown by a decoded test picture (of any size the generator uses): the
// low NumberBlockCount bits of the number it was drawn with.
int readPictureNumber(const AVFrame& frame);

// How many low bits of the picture number the block row shows.
constexpr int NumberBlockCount = 12;

// The bar's chroma, and the neutral chroma of the rest of the picture.
constexpr int BarBlue = 64;
constexpr int BarRed = 200;
constexpr int NeutralChroma = 128;

// The columns the full-height bar of picture `number` takes in a picture `width` wide.
struct BarColumns {
    int left, width;
};
BarColumns barColumns(int width, int number);

}  // namespace movira::test_media
