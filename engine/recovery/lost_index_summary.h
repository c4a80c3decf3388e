#pragma once

#include <cstdint>

namespace movira {

// Where the parameter sets of a rebuilt video track came from.
enum class ParameterSource { NotFound, InBand, Reference, Generated };

// What rebuilding a lost index found and made of it.
struct LostIndexSummary {
    bool recognised = false;  // an ISO/QuickTime file whose index is lost
    bool rebuilt = false;     // an index was rebuilt from the media data and opens
    bool pictures = false;    // it has a video track
    bool sound = false;       // it has a sound track
    ParameterSource parameters = ParameterSource::NotFound;
    int parameterTrials = 0;        // decoding trials the parameter sets took
    std::int64_t mediaBytes = 0;    // the media data's length
    std::int64_t videoBytes = 0;    // video found in it, whether it plays or not
    std::int64_t playingBytes = 0;  // video and sound that went into the rebuilt index
    int pictureCount = 0;
    int keyPictureCount = 0;
    std::int64_t soundFrames = 0;
    double seconds = 0;     // the rebuilt duration
    int playableShare = 0;  // playingBytes in thousandths of mediaBytes

    bool operator==(const LostIndexSummary&) const = default;
};

}  // namespace movira
