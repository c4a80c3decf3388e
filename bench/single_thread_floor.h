#pragma once

#include <string>

namespace movira::bench {

// How far one thread, as fast as it can, takes every picture and sound of a file.
enum class FloorStage {
    Decode,         // decoding alone
    Convert,        // decoding plus conversion to YUV 4:2:0
    Overlay,        // decoding, conversion and showing each picture as a YV12 overlay
    ScaledOverlay,  // the same, scaled by swscale to the picture's display size first
};

struct FloorResult {
    double cpuSeconds = 0.0;
    // From the start to the first picture out of the decoder: what no player can show it before.
    double firstPictureCpuSeconds = 0.0;
    int pictures = 0;
    bool ok = false;
};

// Runs the stage over the whole file; overlays are shown in a surface of width × height.
FloorResult measureFloor(const std::string& path, FloorStage stage, int width, int height);

}  // namespace movira::bench
