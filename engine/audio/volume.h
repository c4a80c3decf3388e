#pragma once

namespace movira {

// Full volume: SDL's full mixing volume (SDL_MIX_MAXVOLUME); the volume runs from 0 to it.
inline constexpr int VolumeMax = 128;

}  // namespace movira
