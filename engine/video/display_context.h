#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include <SDL/SDL.h>

#include "engine/audio/audio_visualiser.h"
#include "engine/video/display_rect.h"
#include "engine/video/picture_slot.h"

namespace movira {

// The output window's size in pixels; 0 × 0 when there is no window to ask.
struct WindowSize {
    int width = 0;
    int height = 0;
};

// The SDL video surface inside the output window.
struct DisplaySurface {
    std::atomic<bool> reopen{false};  // raised when the output window's size changed
    int width = 0;                    // size of the surface last obtained
    int height = 0;
    SDL_Surface* surface = nullptr;            // owned by SDL
    DisplayRect lastPictureRect;               // where the last picture went; empty on a new surface
    const PictureSlot* lastPicture = nullptr;  // the slot shown last, for drawing it again
};

// State shared by the drawing operations: the surface, the picture's default size and the
// waveform.
struct DisplayContext {
    explicit DisplayContext(WindowSize windowSize) : window(windowSize) {}
    DisplayContext(const DisplayContext&) = delete;
    DisplayContext& operator=(const DisplayContext&) = delete;

    // Sets the video mode when the surface is missing or has another size than wanted: the
    // window's size, or the picture's default size when there is no window. A slot with a width
    // first makes its aspect-correct size the default. Returns 1, or -1 when SDL refuses the
    // mode. The caller holds `lock`.
    int openSurface(const PictureSlot* slot);

    // Opening the surface replaces it and frees what was drawn on it: the video decoder (making
    // overlays) and the refresh (drawing) take this lock so that neither happens under the other.
    std::mutex lock;

    int defaultWidth = 0;  // written under `lock`
    int defaultHeight = 0;
    // A refused video mode is asked for again at every drawing; it is logged once.
    bool modeRefusalLogged = false;  // written under `lock`
    WindowSize window;               // the output window's size, written under `lock`
    DisplaySurface surface;
    AudioVisualiser visualiser;  // used by the refresh thread only
};

// The four strips of an area width × height around rect, in the order they are cleared:
// left, right, top, bottom.
std::array<SDL_Rect, 4> borderStrips(int width, int height, const DisplayRect& rect);

// Fills the strips around rect with colour and updates those that are not empty.
void fillBorder(SDL_Surface* surface, int width, int height, const DisplayRect& rect, Uint32 colour);

}  // namespace movira
