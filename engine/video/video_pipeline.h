#pragma once

#include <atomic>

#include "engine/core/frame_ring.h"
#include "engine/sync/frame_timing.h"
#include "engine/video/picture_slot.h"

namespace movira {

class PlaybackState;
class SyncState;

// Decoded pictures that may wait to be shown. A key frame takes the decoder several picture
// durations (at 4K the one decoding thread takes about ten; at 1080p its noisy texture costs as much
// as a dozen other pictures): the pictures decoded ahead, at the display's size, cover that time.
inline constexpr int PictureRingLimit = 8;
// One more slot than may wait, free for the decoder to fill.
inline constexpr int PictureRingCapacity = PictureRingLimit + 1;
using PictureRing = FrameRing<PictureSlot, PictureRingCapacity>;

// The picture ring between the video decoder and the refresh, with the timing record of the
// pictures. Links its timing and the sync state to each other while both exist.
class VideoPipeline {
public:
    explicit VideoPipeline(double maxFrameDuration) : timing(maxFrameDuration) {}
    ~VideoPipeline() { unlink(); }
    VideoPipeline(const VideoPipeline&) = delete;
    VideoPipeline& operator=(const VideoPipeline&) = delete;

    void link(PlaybackState& playbackState, SyncState& syncState);
    // Forgets the links without touching the sync state, which may be gone already.
    void forgetLinks();

    PlaybackState* state = nullptr;  // not owned
    SyncState* sync = nullptr;       // not owned
    PictureRing pictures{PictureRingLimit};
    FrameTiming timing;
    // Set by the decoder while it holds a packet taken from the queue (raised as the packet leaves
    // the queue), so that the end-of-file drain also waits for pictures still inside the decoder.
    std::atomic<bool> decoding{false};
    // Raised by the refresh once the surface, the write slot's overlay and the scaler are made;
    // the decoder queues no picture before.
    std::atomic<bool> outputPrepared{false};

private:
    void unlink();
};

}  // namespace movira
