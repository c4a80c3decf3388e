#pragma once

#include "engine/core/playback_state.h"
#include "engine/recovery/lost_index_summary.h"

#include <string>

namespace movira {

// The protocols a media file may use, named in the form of FFmpeg's protocol_whitelist: the file's
// own, never the network or any other, neither through its name nor through its content
// (playlists, SDP descriptions).
inline constexpr char LocalProtocols[] = "file";

// Opens the local file at `path` (narrow, UTF-8) through LocalProtocols alone; `interrupt` lets
// another thread give up the opening and every later read. An MP4/MOV whose index is lost opens
// through an index rebuilt from its media data; `lostIndex` (when given) says what that found.
// Null when it cannot be opened.
FormatContextPtr openLocalFile(const std::string& path, AVIOInterruptCB interrupt,
                               LostIndexSummary* lostIndex = nullptr);

// Opens the local media file at `path` (narrow, UTF-8) into `state`: chooses one video, one audio
// and one subtitle stream, opens their decoders and starts their queues. Returns 1, or -1 when the
// file cannot be opened or has neither a usable audio nor a usable video stream; the caller then
// releases the record with PlaybackState::close. Giving up early through state.abortRequest is
// possible from any thread.
int openInput(PlaybackState& state, const std::string& path, DisplayMode mode);

// Opens a decoder of our own for stream `index` of `input` into `out` and lets the input demux that
// stream again. Returns the index, or -1.
int openStreamDecoder(AVFormatContext* input, int index, StreamDecoder& out);

// True for inputs that deliver in real time (RTP, RTSP, SDP, UDP), which the reader does not limit.
bool isRealtimeInput(const AVFormatContext* input);

}  // namespace movira
