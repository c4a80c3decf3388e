#pragma once

// FFmpeg's log as the player's terminal shows it. A damaged file makes the decoders and the
// demuxer say the same things again at every open of the file (the opening probe, the integrity
// pass, each replay) and for each decoder instance: each message is printed once per process.
namespace movira {

enum class MediaLogDetail {
    Errors,      // errors and worse: what a user may want to know about the file
    Everything,  // FFmpeg's own default, with warnings and information, for debugging
};

// Sets the level and puts the printing through the filter of messages already printed (the same
// source, e.g. "h264", and the same text). Any thread may log meanwhile.
void setMediaLogDetail(MediaLogDetail detail);

}  // namespace movira
