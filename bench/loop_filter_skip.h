#pragma once

#include <string>

namespace movira::bench {

// What leaving out the loop filter of non-reference pictures costs and saves on one file: the
// pictures as shown (scaled to the display size the player gives them in an area of
// width × height) against those of a full decode, and the decoding time of both on one thread.
struct LoopFilterSkipResult {
    double psnr = 0.0;       // luma, dB, over every picture
    double worstPsnr = 0.0;  // of the picture that differs most
    double fullCpuSeconds = 0.0;
    double skippingCpuSeconds = 0.0;
    int pictures = 0;
    double shrink = 0.0;  // display height ÷ picture height
    bool ok = false;
};

LoopFilterSkipResult compareLoopFilterSkip(const std::string& path, int width, int height);

}  // namespace movira::bench
