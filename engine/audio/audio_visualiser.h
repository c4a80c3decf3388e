#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

#include <SDL/SDL.h>

#include "engine/core/sample_ring.h"

namespace movira {

// Where the waveform starts in the sample ring, and how good a trigger point that start is.
struct WaveStart {
    int index = 0;
    int score = INT_MIN;  // INT_MIN when no zero crossing qualified
};

// The column drawn for one sample: the rectangle (x, top, 1, height).
struct WaveColumn {
    int top = 0;
    int height = 0;
};

// The audio waveform drawn for files shown without pictures. The format is that of the samples in
// the ring, i.e. the audio device's.
struct AudioVisualiser {
    // Set by the video output's owner from the audio device's format while the refresh may draw.
    std::atomic<int> channels{0};
    std::atomic<int> sampleRate{0};
    WaveStart start;  // refresh thread only

    // Picks a new start (skipped while paused, so the same waveform is drawn again) and draws the
    // ring's channels one above the other, separated by blue lines.
    void draw(SDL_Surface* surface, const SampleRing& ring, int writeBufferBytes, int64_t callbackTimeUs, bool paused);
};

// Sample frames between the ring's write index and the first column drawn: what the callback has
// decoded but not handed over yet, minus what the device played since the last callback, plus two
// screen widths; never less than one width.
int waveDelay(int writeBufferBytes, int channels, int64_t callbackTimeUs, int64_t nowUs, int sampleRate, int width);

// Searches the first 1000 samples before the delayed position for the steepest zero crossing, so
// that a steady tone is drawn at the same phase each time.
WaveStart findWaveStart(const SampleRing& ring, int channels, int delay);

// The bar of one sample around a channel's centre line: above it for negative samples, below for
// positive ones (screen rows grow downwards).
WaveColumn waveColumn(int16_t sample, int amplitude, int centre);

}  // namespace movira
