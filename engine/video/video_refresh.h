#pragma once

#include "engine/sub/subtitle_ring.h"
#include "engine/video/video_pipeline.h"

namespace movira {

class PlaybackState;
class SyncState;
class VideoSink;
struct FrameTiming;

// The longest wait of the refresh thread between two passes, seconds, when nothing is due: a new
// picture, a resume or the end wakes it before.
inline constexpr double RefreshIdleWait = 0.5;
// Seconds between two drawings of the waveform.
inline constexpr double VisualisationPeriod = 0.02;
// When the frame timer falls further behind the present than this (seconds), it jumps to now
// instead of showing the backlog in a burst.
inline constexpr double ResyncThreshold = 0.1;

// After the first picture of a start or seek, the pacing waits until this many pictures are decoded
// ahead (the current one included): the pictures right after a key frame can each take the decoder
// longer than a picture's duration (they are held up behind the key frame), and shown at once
// they would come late, one by one.
inline constexpr int PrerollPictures = 3;
// The longest the first picture is held for them, seconds: a decoder slower than the pictures'
// pace, or a stream that ends, never fills them.
inline constexpr double PrerollLimit = 0.5;

// The longest the first picture of a start or seek waits for the sound to begin, seconds, and how
// often the refresh looks meanwhile.
inline constexpr double SoundWaitLimit = 1.0;
inline constexpr double SoundPollPeriod = 0.002;
// The first picture is drawn when the sound reaches it, but at most this long (seconds) after the
// sound began; sound that is further behind is left out instead.
inline constexpr double SoundAlignLimit = 0.08;

// Seconds from now at which the first picture of a start or seek counts as shown, so that its clock
// and the pictures' pace start where the sound is: later, when the sound has yet to reach the
// picture; earlier, when the sound has already passed it (the refresh looked late: a busy machine),
// so that the next pictures come that much sooner instead of the sound being stretched for
// seconds to meet them. At most SoundAlignLimit either way, beyond which the audio's own correction
// jumps; 0 when the sound's clock is unknown.
double firstPictureOffset(double shownPts, double soundPts);

// Whether the picture with `pts` is due at `time` (seconds on the av_gettime clock), one picture
// duration after the frame timer; when it is, moves the frame timer on by that duration and counts
// the picture late if it comes more than half a duration after. Otherwise lowers `remaining` to the
// time until it is due. `decoded` is how many pictures wait, this one included.
bool pictureDue(double pts, FrameTiming& timing, double time, int decoded, double& remaining);

// One pass of the refresh: draws the waveform when due, shows the next picture when its time has
// come (setting the video clock and letting expired subtitles go). Called while paused, it shows
// the one picture of a paused seek (the single step) and lowers the step request it answers.
// Lowers `remaining` to the time until the next picture, waveform or subtitle expiry is due, to 0
// after showing a picture (the next one may be due already).
void refreshVideo(PlaybackState& state, VideoSink& sink, SubtitleRing* subtitles, PictureRing& pictures,
                  FrameTiming& timing, SyncState& sync, double& remaining);

}  // namespace movira
