#pragma once

#include <string>
#include <vector>

namespace movira::bench {

// One way of bringing a picture to its display size: its fidelity against an area-averaged
// reference and its cost.
struct ScalingResult {
    std::string name;
    double psnr = 0.0;            // luma, dB, over the pictures compared
    double cpuMsPerPicture = 0.0; // the whole 4:2:0 picture; 0 for the stretch, which SDL does
};

// Scales pictures of the file to the display size the player gives them in an area of
// width × height, with swscale's filters and with a nearest-neighbour stretch as SDL's software
// overlay does it.
std::vector<ScalingResult> compareScaling(const std::string& path, int width, int height);

}  // namespace movira::bench
