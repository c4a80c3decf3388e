#pragma once

namespace movira {

class PlaybackState;
class SyncState;

// Seek requests posted from the window thread; the reader carries them out. A request made while
// another is pending is dropped.

// To whole second s of the file (the seek slider); a byte position of s percent of the input
// when the duration is unknown.
void seekToSecond(PlaybackState& playback, int s);

// To the given share (0 to 1) of the input's bytes: the seek of a file without a duration.
void seekToShare(PlaybackState& playback, double share);

// delta seconds away from the master clock (or from the last requested position while no clock is
// known), never before the input's start.
void seekRelative(PlaybackState& playback, const SyncState& sync, double delta);

}  // namespace movira
