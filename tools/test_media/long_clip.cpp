/*
 * Encodes 40 seconds of small pictures and of tone and muxes both into one MP4. Picture count and
 * tone length come from the same constant, so they can't drift apart when it changes.
 */
#include "tools/test_media/long_clip.h"

#include "tools/test_media/audio_encoder.h"
#include "tools/test_media/muxer.h"
#include "tools/test_media/video_encoder.h"

namespace movira::test_media {

Status writeLongClip(const std::filesystem::path& folder)
{
    constexpr int Seconds = 40;
    EncodedStream video, audio;
    Status status = encodeVideo({.width = 160, .height = 120, .frameCount = Seconds * FramesPerSecond}, video);
    if (status.ok())
        status = encodeTone({.seconds = Seconds}, audio);
    const EncodedStream* streams[] = {&video, &audio};
    return status.ok() ? writeContainer(folder / "long_clip.mp4", "mp4", streams) : status;
}

}  // namespace movira::test_media
