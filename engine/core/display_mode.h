#pragma once

namespace movira {

// What the video area shows for a file.
enum class DisplayMode : int {
    Automatic = -1,  // chosen by openInput: Waveform when no video decoder opened, else Pictures
    Pictures = 0,
    Waveform = 1,  // the audio waveform
};

}  // namespace movira
