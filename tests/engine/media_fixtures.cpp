#include "tests/engine/media_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace movira::test {
namespace {

void putLittleEndian(std::string& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "movira-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        path_ = pattern;
    else
        ADD_FAILURE() << "cannot make a scratch folder from " << pattern;
}

ScratchFolder::~ScratchFolder()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

void writeWav(const std::string& path, uint16_t formatTag)
{
    constexpr uint32_t Rate = 48000, Channels = 2, BytesPerSample = 2;
    constexpr uint32_t DataSize = Rate * Channels * BytesPerSample;
    std::string bytes = "RIFF";
    putLittleEndian(bytes, 36 + DataSize, 4);
    bytes += "WAVEfmt ";
    putLittleEndian(bytes, 16, 4);
    putLittleEndian(bytes, formatTag, 2);
    putLittleEndian(bytes, Channels, 2);
    putLittleEndian(bytes, Rate, 4);
    putLittleEndian(bytes, Rate * Channels * BytesPerSample, 4);
    putLittleEndian(bytes, Channels * BytesPerSample, 2);
    putLittleEndian(bytes, 8 * BytesPerSample, 2);
    bytes += "data";
    putLittleEndian(bytes, DataSize, 4);
    bytes.append(DataSize, '\0');
    writeBytes(path, bytes);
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
