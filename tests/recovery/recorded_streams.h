#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace movira::test {

// One packet of a recording as its demuxer gives it.
struct RecordedPacket {
    std::int64_t position = -1;
    int size = 0;
    bool key = false;
    std::uint64_t checksum = 0;  // of its bytes
};

// What a recording holds, read with FFmpeg through the player's opener (a lost index is rebuilt).
struct RecordedStreams {
    bool opened = false;
    AVCodecID videoCodec = AV_CODEC_ID_NONE;
    AVCodecID audioCodec = AV_CODEC_ID_NONE;
    int sampleRate = 0;
    std::vector<RecordedPacket> video;
    std::vector<RecordedPacket> audio;
    // Of the first decoded pictures, in display order: luma, then both chroma planes.
    std::vector<std::uint64_t> pictureChecksums;
    int decodedPictures = 0;
    int pictureErrors = 0;
    bool picturesInOrder = true;  // the presentation times of the decoded pictures rise
    // The decoded sound's first channel changes sign this often a second (a tone of f Hz: 2f).
    double signChangesPerSecond = 0;
};

// Reads every packet and decodes every picture (the first `checkedPictures` are checksummed) and
// the sound.
RecordedStreams readRecording(const std::string& path, int checkedPictures);

// A checksum of a file's bytes, to show that nothing changed it.
std::uint64_t fileChecksum(const std::string& path);

}  // namespace movira::test
