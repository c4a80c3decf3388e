#pragma once

#include <cmath>

namespace movira {

class SyncState;

// What to do with one decoded audio frame so that the audio follows the master clock.
struct AudioCorrection {
    // The sample count the frame is to be played as: a stretch of at most 1 %.
    int wanted;
    // Whole frames to leave out after this one (> 0, the audio is behind) or of silence to play
    // after it (< 0, the audio is ahead): an offset too large to be stretched away unheard.
    int jumpFrames = 0;
};

// Follows the audio-minus-master clock difference and decides each frame's correction.
// Each difference carries the jitter of the moments the clocks were set: the callbacks of the
// sound device and the draws of the pictures, which under load come tens of milliseconds late now
// and then. The stretch therefore follows a long average of the difference, starts only once that
// average leaves the steady band, stops once it is back near zero, and changes slowly, so that a
// steady tone keeps its pitch and a correction, when one is needed, is a slow glide nobody hears.
// An offset beyond the jump threshold is not stretched at all: a short average finds it within a
// fraction of a second and it is corrected at once by whole frames.
struct DriftAverager {
    // The short average forgets a difference to 1 % over this many frames.
    static constexpr int SettleCount = 20;
    // Seconds: the long average's time constant, and the audio it must have seen before a
    // correction may start.
    static constexpr double LongAverageSeconds = 1.0;
    // Seconds: the long average beyond this starts a correction, inside DoneBand it ends one.
    static constexpr double SteadyBand = 0.015;
    static constexpr double DoneBand = 0.004;
    // The stretch removes the long average in about this many seconds, at most 1 % of any frame.
    static constexpr double CorrectionSeconds = 3.0;
    static constexpr double MostStretch = 0.01;
    // The stretch changes by at most this share per second of audio: from none to the most in 1 s.
    static constexpr double StretchChangePerSecond = 0.01;
    // Seconds: a difference beyond this is audible if stretched away; it is jumped instead.
    static constexpr double JumpThreshold = 0.080;

    double cumulativeDifference = 0.0;
    double coefficient = std::exp(std::log(0.01) / SettleCount);
    double longAverage = 0.0;
    // Seconds of audio the long average has seen, up to LongAverageSeconds: until then it is the
    // plain mean of what it saw.
    double longSeconds = 0.0;
    // The share by which frames are lengthened now (< 0: shortened), and whether a correction runs.
    double stretch = 0.0;
    bool correcting = false;
    // The averages hold a difference; an unknown or huge difference (a seek, a stall) or a jump
    // clears them and the next known one starts them afresh.
    bool primed = false;
    SyncState* syncState = nullptr;  // not owned; its averager link points back here

    // The correction for a frame of n samples lasting `frameSeconds`, given the current
    // audio-minus-master difference diff (seconds, NaN when unknown).
    AudioCorrection correct(double diff, int n, double frameSeconds);

private:
    void restart();
};

// The correction for a decoded frame of n samples lasting `frameSeconds` so that the audio
// follows the master clock; n and no jump when the audio is the master or nothing can be said yet.
AudioCorrection audioCorrection(SyncState& sync, int n, double frameSeconds);

}  // namespace movira
