/*
 * Encodes two short tones in memory, one mono MP3 and one six-channel PCM, and only then writes
 * each into a container of its own. One status is carried through the steps, so the first failure
 * skips the rest and is what the caller gets; if either encode fails, neither file is written.
 */
#include "tools/test_media/channel_layout_media.h"

#include <vector>

#include "tools/test_media/audio_encoder.h"
#include "tools/test_media/muxer.h"

namespace movira::test_media {

namespace {

constexpr double Seconds = 3.0;
// Front left, front right, centre, low frequencies, side left, side right.
constexpr int CentreChannel = 2;

}  // namespace

Status writeChannelLayoutFiles(const std::filesystem::path& folder)
{
    EncodedStream mono, surround;
    Status status = encodeTone({.encoder = "libmp3lame",
                                .sampleRate = 44100,
                                .seconds = Seconds,
                                .globalHeader = false,
                                .layout = AV_CHANNEL_LAYOUT_MONO},
                               mono);
    // The channel index counts from zero in the layout's order, so the tone lands in the third of
    // the six interleaved samples.
    if (status.ok())
        status = encodeTone({.encoder = "pcm_s16le",
                             .sampleRate = 48000,
                             .seconds = Seconds,
                             .globalHeader = false,
                             .layout = AV_CHANNEL_LAYOUT_5POINT1,
                             .toneChannel = CentreChannel},
                            surround);
    using Streams = std::vector<const EncodedStream*>;
    if (status.ok())
        status = writeContainer(folder / "tone_mono_44k.mp3", "mp3", Streams{&mono});
    if (status.ok())
        status = writeContainer(folder / "tone_5_1.wav", "wav", Streams{&surround});
    return status;
}

}  // namespace movira::test_media
