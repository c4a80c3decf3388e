/*
 * Writes small media files byte by byte, so no encoder is needed, and makes the temporary folders
 * for them. The two WAV writers prepare samples and leave the 44-byte header to writeWavSamples;
 * every file goes out through writeBytes. A folder or file that cannot be made is recorded as a
 * test failure, and the caller carries on.
 */
#include "tests/engine/media_fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>

namespace movira::test {
namespace {

// Appends the low `size` bytes, lowest first, whatever the machine's own byte order: 48000 in four
// bytes is 80 BB 00 00.
void putLittleEndian(std::string& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

ScratchFolder::ScratchFolder()
{
    // mkdtemp writes the final name over the X's, so it needs a string it can change. If it fails,
    // path_ stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "movira-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        path_ = pattern;
    else
        ADD_FAILURE() << "cannot make a scratch folder from " << pattern;
}

ScratchFolder::~ScratchFolder()
{
    if (!path_.empty()) {
        // With an error code, remove_all does not throw on a file it cannot remove; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

namespace {

// A WAV file of 16-bit samples at 48 kHz, interleaved.
void writeWavSamples(const std::string& path, uint16_t formatTag, uint32_t channels,
                     const std::vector<int16_t>& samples)
{
    constexpr uint32_t Rate = 48000, BytesPerSample = 2;
    const auto dataSize = static_cast<uint32_t>(samples.size() * BytesPerSample);
    std::string bytes = "RIFF";
    // Counts all that follows this field: 36 more header bytes and the samples. One second of
    // stereo has 192000 bytes of samples, giving 192036.
    putLittleEndian(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    putLittleEndian(bytes, 16, 4);
    putLittleEndian(bytes, formatTag, 2);
    putLittleEndian(bytes, channels, 2);
    putLittleEndian(bytes, Rate, 4);
    putLittleEndian(bytes, Rate * channels * BytesPerSample, 4);
    putLittleEndian(bytes, channels * BytesPerSample, 2);
    putLittleEndian(bytes, 8 * BytesPerSample, 2);
    bytes += "data";
    putLittleEndian(bytes, dataSize, 4);
    for (const int16_t sample : samples)
        putLittleEndian(bytes, static_cast<uint16_t>(sample), 2);
    writeBytes(path, bytes);
}

}  // namespace

void writeWav(const std::string& path, uint16_t formatTag)
{
    writeWavSamples(path, formatTag, 2, std::vector<int16_t>(2 * 48000, 0));
}

void writeToneWav(const std::string& path, const std::vector<double>& levels)
{
    constexpr int Rate = 48000;
    constexpr double Frequency = 1000.0;
    std::vector<int16_t> samples;
    samples.reserve(levels.size() * Rate);
    // Frames outside and channels inside give the interleaved order WAV needs. A period is 48
    // frames long, so the peak falls exactly on frame 12, where level 1 gives 32767. Larger levels
    // would not fit into 16 bits.
    for (int frame = 0; frame < Rate; ++frame) {
        const double tone = std::sin(2.0 * M_PI * Frequency * frame / Rate);
        for (const double level : levels)
            samples.push_back(static_cast<int16_t>(std::lround(level * 32767.0 * tone)));
    }
    writeWavSamples(path, 1, static_cast<uint32_t>(levels.size()), samples);
}

void writeSubRip(const std::string& path)
{
    writeBytes(path, "1\n00:00:00,500 --> 00:00:01,500\nA subtitle and nothing else\n\n");
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

}  // namespace movira::test
