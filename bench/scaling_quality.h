#pragma once

#include <string>
#include <vector>

namespace movira::bench {

// One way of bringing a picture to its display size: its fidelity against two references and its
// cost. The area-averaged reference is the exact box filter, which swscale's area filter
// approximates; the Lanczos one (swscale's, with accurate rounding) is a sharper, equally standard
// downscale that favours no candidate.
struct ScalingResult {
    std::string name;
    double psnr = 0.0;             // luma, dB, against the area-averaged reference
    double lanczosPsnr = 0.0;      // luma, dB, against the Lanczos reference
    double cpuMsPerPicture = 0.0;  // the whole 4:2:0 picture; 0 for the stretch, which SDL does
};

// Scales pictures of the file to the display size the player gives them in an area of
// width × height, with swscale's filters and with a nearest-neighbour stretch as SDL's software
// overlay does it.
std::vector<ScalingResult> compareScaling(const std::string& path, int width, int height);

}  // namespace movira::bench
