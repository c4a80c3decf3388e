/*
 * Paints numbered test pictures and recovers the number from a decoded one. The gradient comes
 * first, then the moving bar, then the number blocks, so the bar cannot hide the number. Drawing
 * and reading share one block geometry that scales with the width, and reading samples just the
 * luma at each block's centre, away from edges blurred by compression.
 */
#include "tools/test_media/test_picture.h"

#include <cstdint>

namespace movira::test_media {
namespace {

// Black and white of limited-range video; readPictureNumber splits them at their midpoint, 125.
constexpr std::uint8_t Black = 16;
constexpr std::uint8_t White = 235;
constexpr std::uint8_t BarLuma = 210;

struct Rectangle {
    int left, top, width, height;
};

// Clips at the right and bottom only, so left and top must not be negative.
void fillLuma(AVFrame& frame, Rectangle area, std::uint8_t value)
{
    for (int y = area.top; y < area.top + area.height && y < frame.height; ++y)
        for (int x = area.left; x < area.left + area.width && x < frame.width; ++x)
            frame.data[0][y * frame.linesize[0] + x] = value;
}

void fillChroma(AVFrame& frame, Rectangle area, std::uint8_t blue, std::uint8_t red)
{
    // Chroma planes have half the size in both directions, so the luma coordinates are halved.
    for (int y = area.top / 2; y < (area.top + area.height) / 2 && y < frame.height / 2; ++y)
        for (int x = area.left / 2; x < (area.left + area.width) / 2 && x < frame.width / 2; ++x) {
            frame.data[1][y * frame.linesize[1] + x] = blue;
            frame.data[2][y * frame.linesize[2] + x] = red;
        }
}

void drawGradient(AVFrame& frame)
{
    // Luma runs from 40 to at most 198, below the bar's 210.
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            frame.data[0][y * frame.linesize[0] + x] = static_cast<std::uint8_t>(40 + x * 120 / frame.width +
                                                                                 y * 40 / frame.height);
    fillChroma(frame, {0, 0, frame.width, frame.height}, NeutralChroma, NeutralChroma);
}

void drawBar(AVFrame& frame, int number)
{
    BarColumns columns = barColumns(frame.width, number);
    Rectangle bar{columns.left, 0, columns.width, frame.height};
    fillLuma(frame, bar, BarLuma);
    fillChroma(frame, bar, BarBlue, BarRed);
}

// The blocks of the number, most significant bit first.
Rectangle numberBlock(const AVFrame& frame, int bit)
{
    // Rounded down to even for whole chroma samples. At width 320 a block is 20 pixels; the first
    // starts at x = 40 and the twelfth ends at 280.
    int size = frame.width / 16 & ~1;
    return {(bit + 2) * size, size / 2, size, size};
}

void drawNumber(AVFrame& frame, int number)
{
    for (int bit = 0; bit < NumberBlockCount; ++bit) {
        bool on = (number >> (NumberBlockCount - 1 - bit)) & 1;
        Rectangle block = numberBlock(frame, bit);
        fillLuma(frame, block, on ? White : Black);
        fillChroma(frame, block, NeutralChroma, NeutralChroma);
    }
}

}  // namespace

// At width 320 the bar is 16 wide and moves 6 columns per picture: number 10 starts at 60, and
// number 54 wraps from 324 to 4. Near the right edge the fill cuts it off.
BarColumns barColumns(int width, int number)
{
    // Even positions keep the bar on whole chroma samples.
    return {(number * (width / 50) % width) & ~1, width / 20 & ~1};
}

void drawTestPicture(AVFrame& frame, int number)
{
    drawGradient(frame);
    drawBar(frame, number);
    drawNumber(frame, number);
}

int readPictureNumber(const AVFrame& frame)
{
    int number = 0;
    for (int bit = 0; bit < NumberBlockCount; ++bit) {
        Rectangle block = numberBlock(frame, bit);
        int centre = (block.top + block.height / 2) * frame.linesize[0] + block.left + block.width / 2;
        // Shifting left matches the drawing order, most significant bit first: on, off, on in the
        // last three blocks gives 5. Number 4096 needs a thirteenth bit and reads as 0.
        number = number << 1 | (frame.data[0][centre] > (Black + White) / 2 ? 1 : 0);
    }
    return number;
}

}  // namespace movira::test_media
