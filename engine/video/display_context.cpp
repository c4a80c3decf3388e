/*
 * Opens the SDL surface and clears the area around a picture. openSurface settles the wanted size
 * first, from the window or else from the default that the last sized slot gave, and sets the
 * video mode only when the surface at hand does not match. The border helpers work from their
 * arguments alone: borderStrips does the geometry, fillBorder the painting.
 */
#include "engine/video/display_context.h"

#include <algorithm>
#include <climits>

extern "C" {
#include <libavutil/log.h>
}

namespace movira {
namespace {

constexpr int MaxSurfaceWidth = 0x3FFF;
constexpr Uint32 SurfaceFlags = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RESIZABLE | SDL_HWACCEL;

// The display's own depth (0), unless it is below 16 bits: SDL shows no YUV overlay on such a
// surface (the dummy driver reports 8), so SDL is asked to emulate a 32-bit one instead.
int surfaceDepth()
{
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    return info && info->vfmt && info->vfmt->BitsPerPixel < 16 ? 32 : 0;
}

}  // namespace

int DisplayContext::openSurface(const PictureSlot* slot)
{
    if (slot && slot->width != 0) {
        // The unlimited width lets the height decide: 720 × 576 with a 16:15 sample aspect gives
        // 768 × 576. Only the size is used, as a position in such an area means nothing.
        const DisplayRect size = computeDisplayRect(0, 0, INT_MAX, slot->height, *slot);
        defaultWidth = size.w;
        defaultHeight = size.h;
    }
    int w = window.width != 0 ? window.width : defaultWidth;
    const int h = window.width != 0 ? window.height : defaultHeight;
    w = std::min(w, MaxSurfaceWidth);
    SDL_Surface* current = surface.surface;
    // When SDL granted another size than was asked for, the recorded size differs from w × h, so
    // the mode is set again.
    if (current && surface.width == current->w && surface.height == current->h && surface.width == w &&
        surface.height == h)
        return 1;
    surface.surface = SDL_SetVideoMode(w, h, surfaceDepth(), SurfaceFlags);
    if (!surface.surface) {
        if (!modeRefusalLogged)
            av_log(nullptr, AV_LOG_FATAL, "SDL: could not set video mode - exiting\n");
        modeRefusalLogged = true;
        return -1;
    }
    surface.width = surface.surface->w;
    surface.height = surface.surface->h;
    surface.reopen = false;
    // Nothing is drawn on the new surface yet: the next picture draws its border.
    surface.lastPictureRect = {};
    return 1;
}

// A 640 × 360 picture at (0, 60) in 640 × 480 gives empty side strips and two of 640 × 60, at y 0
// and 420. A rect reaching past an edge counts as a strip of 0 there.
std::array<SDL_Rect, 4> borderStrips(int width, int height, const DisplayRect& rect)
{
    const int left = std::max<int>(rect.x, 0);
    const int right = std::max(width - rect.x - rect.w, 0);
    const int top = std::max<int>(rect.y, 0);
    const int bottom = std::max(height - rect.y - rect.h, 0);
    const int middle = width - left - right;
    auto strip = [](int x, int y, int w, int h) {
        return SDL_Rect{Sint16(x), Sint16(y), Uint16(std::max(w, 0)), Uint16(std::max(h, 0))};
    };
    return {strip(0, 0, left, height), strip(width - right, 0, right, height), strip(left, 0, middle, top),
            strip(left, height - bottom, middle, bottom)};
}

void fillBorder(SDL_Surface* surface, int width, int height, const DisplayRect& rect, Uint32 colour)
{
    for (SDL_Rect strip : borderStrips(width, height, rect)) {
        SDL_FillRect(surface, &strip, colour);
        // SDL_UpdateRect takes zeros for the full surface size, so an empty strip must not reach
        // it.
        if (strip.w > 0 && strip.h > 0)
            SDL_UpdateRect(surface, strip.x, strip.y, strip.w, strip.h);
    }
}

}  // namespace movira
