#pragma once

#include <cstdint>

struct AVPacket;

namespace movira {

class PlaybackState;
class SyncState;

// Read-ahead bounds: the reader reads while the queues hold no more than MaxQueueBytes together and
// some stream's queue holds MinQueuePackets or fewer. Once it reads, it reads on until every queue
// holds more than MinQueuePackets + RefillPackets (or the bytes are reached), so that it wakes once
// for a run of packets rather than once for each packet a decoder takes.
inline constexpr int MaxQueueBytes = 15 * 1024 * 1024;
inline constexpr int MinQueuePackets = 5;
inline constexpr int RefillPackets = 8;

// The worker's body: reads the opened input into the three packet queues, carrying out pause and
// seek requests, until the abort request, the end of the file or a lasting input failure. After
// the file was played to its end, ended is set and the input stays there until rewindAfterEnd.
// buffering is the controller's setting: below 1 the read-ahead is bounded; a real-time input sets
// it to 1 for good.
void readLoop(PlaybackState& playback, SyncState& sync, int& buffering);

// Puts the input back at its start after it was played to its end, and clears ended. Called while
// no reader runs, before the next run starts.
void rewindAfterEnd(PlaybackState& playback);

// Repositions the input for the pending seek request and starts a new serial in the queues of
// the opened streams. Returns avformat_seek_file's result.
int performSeek(PlaybackState& playback);

// Hands a packet read from the input to its stream's queue, or releases it.
void dispatchPacket(PlaybackState& playback, AVPacket* packet);
// Reads the first packets into their queues, up to the first of the stream that is shown (the
// video, else the sound). Done by the opener, while the window thread is busy showing the open
// file, it spares the start of playback its first read. Stops quietly at the end or at a read error, which
// the reader meets again and handles.
void readFirstPackets(PlaybackState& playback);

// Empty packets that let the video and audio decoders give out what they still hold.
void queueEndPackets(PlaybackState& playback);

}  // namespace movira
