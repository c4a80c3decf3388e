/*
 * Draws a waveform from the sample ring straight into an SDL surface. An unpaused draw turns the
 * buffered bytes and the time since the last callback into a distance behind the ring's write
 * index, searches back from there for a trigger point and stores it. Each channel is then drawn at
 * one sample per pixel column, reading the ring with a stride of the channel count. A paused draw
 * reuses the stored start.
 */
#include "engine/audio/audio_visualiser.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/media_time.h"

extern "C" {
#include <libavutil/time.h>
}

namespace movira {
namespace {

constexpr int RingSize = SampleRing::Capacity;
constexpr int SearchSpan = 1000;

int wrap(int64_t index)
{
    // A C++ remainder keeps the dividend's sign, so a position before the ring's beginning needs
    // RingSize added to become a valid index.
    const int64_t r = index % RingSize;
    return int(r < 0 ? r + RingSize : r);
}

void fill(SDL_Surface* surface, int x, int y, int w, int h, Uint32 colour)
{
    SDL_Rect rect{Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
    SDL_FillRect(surface, &rect, colour);
}

void drawChannel(SDL_Surface* surface, const SampleRing& ring, int first, int channels, int centre, int amplitude,
                 Uint32 white)
{
    int i = first;
    for (int x = 0; x < surface->w; ++x) {
        const WaveColumn column = waveColumn(ring.at(i), amplitude, centre);
        if (column.height > 0)
            fill(surface, x, column.top, 1, column.height, white);
        i += channels;
        if (i >= RingSize)
            i -= RingSize;
    }
}

}  // namespace

int waveDelay(int writeBufferBytes, int channels, int64_t callbackTimeUs, int64_t nowUs, int sampleRate, int width)
{
    // Samples take two bytes: 8192 bytes of stereo are 2048 frames. At 48000 Hz, 10 ms after the
    // callback leaves 1568, and a width of 640 raises that to 2848.
    int64_t delay = writeBufferBytes / (2 * channels);
    if (callbackTimeUs != 0)
        delay -= (nowUs - callbackTimeUs) * sampleRate / MicrosecondsPerSecond;
    delay += 2 * width;
    if (delay < width)
        delay = width;
    return int(delay);
}

WaveStart findWaveStart(const SampleRing& ring, int channels, int delay)
{
    const int start = wrap(int64_t(ring.writeIndex.load(std::memory_order_acquire)) - int64_t(delay) * channels);
    WaveStart best{start, INT_MIN};
    for (int i = 0; i < SearchSpan; i += channels) {
        const int idx = (start + RingSize - i) % RingSize;
        const int a = ring.at(idx);
        const int b = ring.at((idx + 4 * channels) % RingSize);
        const int c = ring.at((idx + 5 * channels) % RingSize);
        const int d = ring.at((idx + 9 * channels) % RingSize);
        // The signs must differ between the samples four and five frames on, and the score is the
        // drop across nine frames, so the steepest falling crossing wins.
        if (best.score < a - d && (b ^ c) < 0) {
            best.score = a - d;
            best.index = idx;
        }
    }
    return best;
}

WaveColumn waveColumn(int16_t sample, int amplitude, int centre)
{
    // With amplitude 100 and centre 120, sample -16384 gives y = -50, a bar from row 70 that is 50
    // high.
    const int y = (sample * amplitude) >> 15;
    if (y < 0)
        return {centre + y, -y};
    return {centre, y};
}

void AudioVisualiser::draw(SDL_Surface* surface, const SampleRing& ring, int writeBufferBytes, int64_t callbackTimeUs,
                           bool paused)
{
    const int channelCount = std::max(1, channels.load());
    if (!paused) {
        const int delay = waveDelay(writeBufferBytes, channelCount, callbackTimeUs, av_gettime(), sampleRate,
                                    surface->w);
        start = findWaveStart(ring, channelCount, delay);
    }
    fill(surface, 0, 0, surface->w, surface->h, SDL_MapRGB(surface->format, 0, 0, 0));
    const int channelHeight = surface->h / channelCount;
    // Two channels on 480 rows get 240 each and an amplitude of 108, which leaves a 12-row margin
    // above and below the wave.
    const int amplitude = channelHeight * 9 / 20;
    const Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
    for (int ch = 0; ch < channelCount; ++ch)
        drawChannel(surface, ring, (start.index + ch) % RingSize, channelCount, ch * channelHeight + channelHeight / 2,
                    amplitude, white);
    const Uint32 blue = SDL_MapRGB(surface->format, 0, 0, 255);
    for (int ch = 1; ch < channelCount; ++ch)
        fill(surface, 0, ch * channelHeight, surface->w, 1, blue);
    SDL_UpdateRect(surface, 0, 0, surface->w, surface->h);
}

}  // namespace movira
