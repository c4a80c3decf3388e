#pragma once

#include "engine/recovery/audio_scan.h"
#include "engine/recovery/video_scan.h"

#include <optional>
#include <string>

namespace movira {

// What an intact recording of the same device tells about a lost one: its sample descriptions.
struct ReferenceRecording {
    VideoCodec codec = VideoCodec::H264;
    int lengthBytes = 4;
    ParameterSets parameterSets;
    int timescale = 0;               // of the video track
    std::int64_t frameDuration = 0;  // in that timescale; 0 when the frame rate is unknown
    AudioTrackFormat audio;
};

// Reads the reference at `path`: a regular file only (no FIFO or device), opened read-only by its
// exact name and closed again before this returns. Nothing when it is no intact MP4/MOV with an
// H.264 or H.265 video track.
std::optional<ReferenceRecording> readReferenceRecording(const std::string& path);

// Parses an avcC or hvcC record into parameter sets; the length field size goes to `lengthBytes`.
bool parseDecoderConfiguration(VideoCodec codec, std::span<const std::uint8_t> record, ParameterSets& sets,
                               int& lengthBytes);

}  // namespace movira
