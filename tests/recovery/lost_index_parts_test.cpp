/*
 * Tests the parts of index recovery separately: finding the media data in a file whose index is
 * missing, and reading sample descriptions from a reference clip. The layout cases build small
 * files in memory out of boxes whose declared size may differ from their real length, and compare
 * the range found with offsets added up by hand. The other tests use media files on disk and, for
 * the reference reader, paths that must be refused.
 */
#include "engine/recovery/box_layout.h"
#include "engine/recovery/lost_index.h"
#include "engine/recovery/reference_recording.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>

namespace movira {
namespace {

std::string mediaFile(const std::string& name)
{
    return std::string(MOVIRA_TEST_MEDIA_DIR) + "/" + name;
}

// Builds a box of 8 header bytes and the payload. The declared size is independent of the real
// length, which is how the cases get cut or faulty boxes: box("mdat", 1000, 100) is 108 bytes long
// but claims 1000.
std::vector<std::uint8_t> box(const char* type, std::uint32_t size, std::size_t payload)
{
    std::vector<std::uint8_t> bytes(8 + payload, 0x11);
    for (int i = 0; i < 4; ++i) {
        // The size is big-endian, highest byte first: 1000 becomes 00 00 03 E8.
        bytes[std::size_t(i)] = std::uint8_t(size >> (24 - 8 * i));
        bytes[std::size_t(4 + i)] = std::uint8_t(type[i]);
    }
    return bytes;
}

// Puts the boxes end to end without gaps, so an offset in the file is the sum of the real lengths
// before it.
std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> boxes)
{
    std::vector<std::uint8_t> bytes;
    for (const auto& part : boxes)
        std::copy(part.begin(), part.end(), std::back_inserter(bytes));
    return bytes;
}

// dataStart is the first byte after the media data's header and dataEnd is one past its last byte.
// Neither is looked at when lost is false.
struct LayoutCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool lost;
    std::int64_t dataStart;
    std::int64_t dataEnd;
};

class LostIndexLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LostIndexLayoutTest, RecognisesAMissingIndex)
{
    MemoryBytes file(GetParam().bytes.data(), GetParam().bytes.size());
    const std::optional<LostIndexLayout> layout = findLostIndexLayout(file);
    ASSERT_EQ(layout.has_value(), GetParam().lost);
    if (layout) {
        EXPECT_EQ(layout->dataStart, GetParam().dataStart);
        EXPECT_EQ(layout->dataEnd, GetParam().dataEnd);
    }
}

// The first case starts at 16 + 8 = 24 and ends at 124, where the bytes run out, despite the
// declared 1000. A declared size of 0 means up to the end of the file: 16 + 8 + 8 = 32 to 82. Nine
// stray bytes that form no box extend the data from 74 to 83, while a cut index ends it at 74. An
// index of 28 declared and 28 real bytes is whole, so nothing is lost.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LostIndexLayoutTest,
    testing::Values(
        LayoutCase{"media data cut, no index", joined({box("ftyp", 16, 8), box("mdat", 1000, 100)}), true, 24, 124},
        LayoutCase{"media data to the end", joined({box("ftyp", 16, 8), box("free", 8, 0), box("mdat", 0, 50)}), true,
                   32, 82},
        LayoutCase{"whole media data, no index", joined({box("ftyp", 16, 8), box("mdat", 58, 50)}), true, 24, 74},
        LayoutCase{"media data longer than it says",
                   joined({box("ftyp", 16, 8), box("mdat", 58, 50), {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}}), true, 24, 83},
        LayoutCase{"index cut", joined({box("ftyp", 16, 8), box("mdat", 58, 50), box("moov", 500, 20)}), true, 24, 74},
        LayoutCase{"whole index", joined({box("ftyp", 16, 8), box("mdat", 58, 50), box("moov", 28, 20)}), false, 0, 0},
        LayoutCase{"no media data", joined({box("ftyp", 16, 8), box("free", 28, 20)}), false, 0, 0},
        LayoutCase{"no box at the start", joined({box("abcd", 16, 8), box("mdat", 58, 50)}), false, 0, 0},
        LayoutCase{"box size below its header", joined({box("ftyp", 3, 8), box("mdat", 58, 50)}), false, 0, 0}),
    [](const testing::TestParamInfo<LayoutCase>& tested) {
        // GoogleTest refuses spaces and punctuation in test names: "index cut" becomes
        // "index_cut". The names must still differ after the replacement.
        std::string name = tested.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

// Reads from disk through FileBytes instead of memory, and expects no layout for an intact
// recording or for files of other kinds.
TEST(LostIndexLayoutTest, IntactAndForeignFilesAreNoLostIndex)
{
    for (const char* name : {"h264_aac.mp4", "random.bin", "video_audio_subs.mkv", "empty.mp4"}) {
        FileBytes file(mediaFile(name));
        EXPECT_FALSE(findLostIndexLayout(file)) << name;
    }
}

TEST(ReferenceRecordingTest, ReadsTheSampleDescriptionsOfAnIntactClip)
{
    const std::optional<ReferenceRecording> reference = readReferenceRecording(
        mediaFile("lost_index/h264_aac.reference.mp4"));
    // Fatal, because the lines below dereference the result.
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->codec, VideoCodec::H264);
    EXPECT_EQ(reference->lengthBytes, 4);
    EXPECT_FALSE(reference->parameterSets.empty());
    EXPECT_EQ(reference->audio.coding, AudioCoding::Aac);
    EXPECT_EQ(reference->audio.sampleRate, 48000);
    EXPECT_EQ(reference->audio.channels, 2);
    // 25 pictures a second.
    ASSERT_GT(reference->frameDuration, 0);
    // Ticks per second divided by ticks per picture; 12800 and 512, for example, give 25. The
    // check above rules out a division by zero.
    EXPECT_EQ(reference->timescale / reference->frameDuration, 25);
}

TEST(ReferenceRecordingTest, OnlyARegularIntactFileServes)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("reference." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string fifo = (folder / "reference.mp4").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nobody writes the FIFO: opening it for reading must not wait for a writer.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(readReferenceRecording(fifo));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // A folder, a path that does not exist and a recording without its index must each give no
    // reference.
    EXPECT_FALSE(readReferenceRecording(folder.string()));
    EXPECT_FALSE(readReferenceRecording((folder / "absent.mp4").string()));
    EXPECT_FALSE(readReferenceRecording(mediaFile("lost_index/h264_aac.cut70.mp4")));
    // Also removes the FIFO inside.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace movira
