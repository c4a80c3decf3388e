#pragma once

#include "engine/recovery/byte_source.h"
#include "engine/recovery/video_scan.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace movira {

enum class AudioCoding { Absent, Aac, PcmLittleEndian16, PcmBigEndian16 };

// How the lost file's sound is coded, as a reference states it or as trials find it.
struct AudioTrackFormat {
    AudioCoding coding = AudioCoding::Absent;
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::uint8_t> aacConfig;  // the AudioSpecificConfig
};

// The sound found between the video chunks: one entry per sample-table chunk.
struct AudioChunk {
    ByteRange bytes;
    // AAC: the frames' sizes, back to back from bytes.start; PCM: empty (fixed-size samples).
    std::vector<std::int32_t> frameSizes;
};

struct AudioScan {
    AudioTrackFormat format;
    std::vector<AudioChunk> chunks;
    std::int64_t audioBytes = 0;
    std::int64_t sampleCount = 0;  // PCM samples per channel, or AAC frames
};

// Tells whether an AAC frame begins at an offset of a file: the first frame decoded there comes
// out clean. Tries each of the formats it is given.
class AacFrameProbe {
public:
    AacFrameProbe(ByteSource& file, const std::vector<AudioTrackFormat>& formats);
    ~AacFrameProbe();
    AacFrameProbe(const AacFrameProbe&) = delete;
    AacFrameProbe& operator=(const AacFrameProbe&) = delete;
    bool frameStartsAt(std::int64_t offset);

private:
    struct Decoders;
    ByteSource& file_;
    std::unique_ptr<Decoders> decoders_;
};

// The formats AAC is tried with when no reference states one: AAC-LC at 48 kHz, stereo and mono.
std::vector<AudioTrackFormat> guessedAacFormats();

// The AudioSpecificConfig of AAC-LC at `sampleRate` with `channels`.
std::vector<std::uint8_t> aacLowComplexityConfig(int sampleRate, int channels);

// Finds the sound in the gaps between video chunks, coded as `format` says: AAC frames by
// decoding each gap (a frame's end is where the decoder stops reading it), PCM as whole samples.
// Gaps that do not decode are left out.
AudioScan scanAudio(ByteSource& file, const std::vector<ByteRange>& gaps, const AudioTrackFormat& format);

// Without a reference: tries AAC-LC, stereo and mono, and takes the rate (48 or 44.1 kHz) whose
// duration comes nearest to `videoSeconds` (48 kHz when that is 0: unknown). Nothing (coding
// Absent) when no gap decodes as AAC.
AudioScan scanAudioWithoutReference(ByteSource& file, const std::vector<ByteRange>& gaps, double videoSeconds);

}  // namespace movira
