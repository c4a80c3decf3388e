#include "tools/test_media/lost_mp3_head.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "tools/test_media/pending_file.h"

namespace movira::test_media {
namespace {

// Six lost clusters: about a second and a half of the set's MP3.
constexpr std::size_t LostBytes = 6 * 4096;
constexpr std::size_t TagHeaderBytes = 10;
constexpr std::size_t FrameHeaderBytes = 4;

std::uint8_t byteAt(const std::vector<char>& bytes, std::size_t at)
{
    return static_cast<std::uint8_t>(bytes[at]);
}

// The ID3v2 tag's length: its header, then a size of four seven-bit bytes.
std::size_t tagLength(const std::vector<char>& bytes)
{
    if (bytes.size() < TagHeaderBytes || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3')
        return 0;
    std::size_t size = 0;
    for (std::size_t at = 6; at < TagHeaderBytes; ++at)
        size = size << 7 | (byteAt(bytes, at) & 0x7F);
    return TagHeaderBytes + size;
}

// The length of the MPEG-1 Layer III frame at `at` (the encoder writes 44.1 kHz MPEG-1); 0 when none is there.
std::size_t frameLength(const std::vector<char>& bytes, std::size_t at)
{
    constexpr std::array<int, 15> KilobitRates{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    constexpr std::array<int, 3> SampleRates{44100, 48000, 32000};
    if (at + FrameHeaderBytes > bytes.size() || byteAt(bytes, at) != 0xFF || (byteAt(bytes, at + 1) & 0xFE) != 0xFA)
        return 0;
    const std::uint8_t rates = byteAt(bytes, at + 2);
    const std::size_t rateIndex = rates >> 4, sampleRateIndex = (rates >> 2) & 3;
    if (rateIndex == 0 || rateIndex >= KilobitRates.size() || sampleRateIndex >= SampleRates.size())
        return 0;
    const bool padded = (rates >> 1) & 1;
    return std::size_t(144 * 1000 * KilobitRates[rateIndex] / SampleRates[sampleRateIndex]) + (padded ? 1 : 0);
}

}  // namespace

Status makeLostMp3Head(const std::filesystem::path& folder)
{
    std::vector<char> bytes;
    Status status = readFile(folder / "audio_only.mp3", bytes);
    if (!status.ok())
        return status;
    const std::size_t infoFrame = tagLength(bytes);
    const std::size_t length = frameLength(bytes, infoFrame);
    if (length == 0)
        return Status::failure("audio_only.mp3 does not start with an MPEG-1 Layer III frame");
    const std::size_t firstLost = std::min(infoFrame + length, bytes.size());
    std::fill_n(bytes.begin() + std::ptrdiff_t(firstLost), std::min(LostBytes, bytes.size() - firstLost), '\0');
    return writeFileAtomically(folder / "damaged" / "audio_only.lostfirst.mp3", bytes);
}

}  // namespace movira::test_media
