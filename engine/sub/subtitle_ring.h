#pragma once

#include <memory>

#include "engine/core/av_headers.h"
#include "engine/core/frame_ring.h"

namespace movira {

class PlaybackState;

// A decoded bitmap subtitle whose palette has been converted to YUVA.
struct SubtitleSlot {
    SubtitleSlot() = default;
    ~SubtitleSlot() { avsubtitle_free(&subtitle); }
    SubtitleSlot(const SubtitleSlot&) = delete;
    SubtitleSlot& operator=(const SubtitleSlot&) = delete;

    double pts = 0.0;       // seconds; the display times count from here
    AVSubtitle subtitle{};  // owned; freed when the subtitle expires
    int serial = 0;         // subtitle queue serial of the packet
};

inline constexpr int SubtitleRingCapacity = 4;
using SubtitleRing = FrameRing<SubtitleSlot, SubtitleRingCapacity>;

inline std::unique_ptr<SubtitleRing> createSubtitleRing()
{
    return std::make_unique<SubtitleRing>(SubtitleRingCapacity);
}

// When the subtitle starts and ends, in seconds. The millisecond offsets are divided in single
// precision, so that a picture exactly at the start is not missed by a rounding difference.
double subtitleStartTime(const SubtitleSlot& slot);
double subtitleEndTime(const SubtitleSlot& slot);

// Frees the subtitles that have ended by videoTime (seconds: the picture on screen, or the running
// video clock once the pictures have stopped), that the next one has overtaken, or that belong to
// the time before a seek. Refresh thread only.
void expireSubtitles(const PlaybackState& state, SubtitleRing& ring, double videoTime);

}  // namespace movira
