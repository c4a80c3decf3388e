#pragma once

#include "engine/core/av_handles.h"
#include "engine/core/display_mode.h"
#include "engine/core/packet_fifo.h"
#include "engine/core/stream_decoder.h"
#include "engine/core/wake_signal.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace movira {

// The per-file record of the engine: the opened input, the chosen streams with their decoders, the
// three packet queues, and the flags and seek fields through which the threads of one playback talk
// to each other. Each flag is written by one side and read by the others without a lock; a thread
// that waits for a flag or for room in a queue waits on `wake`, which every change notifies.
class PlaybackState {
public:
    // A record with no input whose three queues refuse packets until started; null when out of
    // memory.
    static std::unique_ptr<PlaybackState> create();
    // Releases the record (queues aborted and flushed, decoders closed, input closed) and clears the
    // link; nothing happens for a null link. Serves a record whose opening failed half-way too.
    static void close(std::unique_ptr<PlaybackState>& state);
    ~PlaybackState();
    PlaybackState(const PlaybackState&) = delete;
    PlaybackState& operator=(const PlaybackState&) = delete;

    // Notified by the request and pause flags below and by the queues when room is made or they
    // are aborted. Declared first: the flags and queues hold on to it.
    WakeSignal wake;
    // Set by openInput before any engine thread starts.
    DisplayMode displayMode = DisplayMode::Automatic;
    // av_gettime microseconds of the latest audio callback; written by the audio output.
    std::atomic<int64_t> callbackTime{0};
    // The input is a real-time stream; set by openInput.
    bool realtime = false;
    // Makes the reader, the input's I/O and the engine threads give up.
    SignalledFlag abortRequest{wake};
    // The user's pause: the one place it is held. Written by the controller only; the reader, the
    // decoders, the refresh and the audio callback follow it.
    SignalledFlag paused{wake};
    // The reader has paused the input (av_read_pause) to follow `paused`; the reader's own, kept
    // from one of its runs to the next.
    std::atomic<bool> inputPaused{false};
    // What av_read_pause returned when the reader last paused the input.
    std::atomic<int> readPauseResult{0};
    // Set last by the window thread after target, offset and flags; cleared by the reader.
    SignalledFlag seekRequest{wake};
    // Microseconds, or a byte position when seekFlags has AVSEEK_FLAG_BYTE.
    std::atomic<int64_t> seekTarget{0};
    // Microseconds: the size of a relative seek, 0 for an absolute one.
    std::atomic<int64_t> seekOffset{0};
    std::atomic<int> seekFlags{AVSEEK_FLAG_BYTE};
    // The reader stopped at the end of the file; the next run starts from the beginning.
    std::atomic<bool> ended{false};

    FormatContextPtr input;
    PacketFifo videoQueue{&wake};
    PacketFifo audioQueue{&wake};
    PacketFifo subtitleQueue{&wake};
    StreamDecoder audio;
    StreamDecoder video;
    StreamDecoder subtitle;
    // Indices into the input's streams, -1 for none; set by a successful openInput.
    int audioStreamIndex = -1;
    int subtitleStreamIndex = -1;
    int videoStreamIndex = -1;

private:
    PlaybackState() = default;
};

}  // namespace movira
