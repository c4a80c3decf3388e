/*
 * Checks playback of recordings that lost their index against the intact recordings they were made
 * from. A case reads the original, works out from the two file sizes which packets must survive,
 * opens the damaged file so that its index is rebuilt, and compares packets, pictures, sound and
 * the integrity verdict. The fixture sets the reference clip as shared state before a case and
 * clears it afterwards, so the opens within a case run with it. Checksums taken before and after
 * confirm that neither the damaged file nor the reference was written to.
 */
#include "engine/core/av_handles.h"
#include "engine/demux/input_opening.h"
#include "engine/integrity/integrity_pass.h"
#include "engine/recovery/lost_index.h"
#include "tests/recovery/recorded_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace movira {
namespace {

// Passed to both readings as the number of pictures to hash, so their checksum lists cover the
// same leading pictures.
constexpr int ComparedPictures = 50;
constexpr int ComparedSoundPackets = 50;
// Length of the block inside the ".foreign." copy. truthOf moves later packets by this much, so it
// has to agree with the media file.
constexpr std::int64_t ForeignBytes = 64 * 1024;
constexpr std::int64_t ClusterBytes = 4096;
// Pitch of the tone in the recordings with sound; the expected rate of sign changes follows from
// it.
constexpr double ToneHz = 1000;

std::string lostIndexFile(const std::string& name)
{
    return std::string(MOVIRA_TEST_MEDIA_DIR) + "/lost_index/" + name;
}

struct LostIndexCase {
    const char* file;       // the recording whose index is lost
    const char* original;   // the intact recording it was made from
    const char* reference;  // an intact clip of the same camera setting, or empty
    ParameterSource parameters;
    bool sound;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LostIndexCase. The suffix tells apart the two cases that use h264_aac.cut70.mp4.
void PrintTo(const LostIndexCase& tested, std::ostream* out)
{
    *out << tested.file << (tested.reference[0] ? " with a reference" : "");
}

// The original's packets that the lost file still holds whole: those before the cut, and for the
// copy with a foreign cluster none that the cluster was put into.
struct Truth {
    std::vector<test::RecordedPacket> video;
    std::vector<test::RecordedPacket> audio;
    // Lowest offset of any packet in the original, including packets that the lost file no longer
    // holds. The test counts the media bytes from here to the end of the file.
    std::int64_t mediaStart = 0;
    std::int64_t bytes = 0;
};

// Derives the expected packets from offsets and file sizes alone, without opening the damaged file
// as a recording, so the expectation does not depend on the rebuilding under test.
Truth truthOf(const LostIndexCase& tested, const test::RecordedStreams& original)
{
    const std::int64_t lostSize = std::int64_t(std::filesystem::file_size(lostIndexFile(tested.file)));
    const std::int64_t originalSize = std::int64_t(std::filesystem::file_size(lostIndexFile(tested.original)));
    const bool foreign = std::string(tested.file).find(".foreign.") != std::string::npos;
    // Two fifths into the original, rounded down to a cluster: for 1000000 bytes, 400000 / 4096 is
    // 97, giving 397312. In the other copies INT64_MAX lies beyond every packet, so nothing is hit
    // or shifted.
    const std::int64_t insertedAt = foreign ? originalSize * 2 / 5 / ClusterBytes * ClusterBytes : INT64_MAX;
    Truth truth;
    // Starts at the maximum because keep takes the minimum; the default of 0 would win over every
    // real offset.
    truth.mediaStart = INT64_MAX;
    auto keep = [&](const std::vector<test::RecordedPacket>& packets, std::vector<test::RecordedPacket>& kept) {
        for (const test::RecordedPacket& packet : packets) {
            // Done before the filter below, so dropped packets count towards the start too.
            truth.mediaStart = std::min(truth.mediaStart, packet.position);
            const std::int64_t end = packet.position + packet.size;
            // The packet straddles the insertion point, so the foreign block splits it and its
            // bytes are no longer contiguous. One that ends exactly at insertedAt is not hit.
            const bool hit = packet.position < insertedAt && end > insertedAt;
            const std::int64_t shift = packet.position >= insertedAt ? ForeignBytes : 0;
            // The shifted end decides: a packet ending at 500000 in the original needs a foreign
            // copy of at least 565536 bytes. One that is cut off even by a single byte is left
            // out.
            if (!hit && end + shift <= lostSize) {
                kept.push_back(packet);
                truth.bytes += packet.size;
            }
        }
    };
    keep(original.video, truth.video);
    keep(original.audio, truth.audio);
    return truth;
}

// How many of `found` are, in order, packets of `truth` (same size and bytes).
std::size_t matchingInOrder(const std::vector<test::RecordedPacket>& found,
                            const std::vector<test::RecordedPacket>& truth)
{
    std::size_t matched = 0;
    // First packet of the truth that may still match. It moves only on a match, so a foreign
    // packet in between costs nothing: with truth A B C and found A X C, X leaves it at 1 and C
    // still matches, giving 2.
    std::size_t next = 0;
    for (const test::RecordedPacket& packet : found) {
        for (std::size_t at = next; at < truth.size(); ++at) {
            if (truth[at].size == packet.size && truth[at].checksum == packet.checksum) {
                ++matched;
                next = at + 1;
                break;
            }
        }
    }
    return matched;
}

// Tolerance for packet counts, rounded up so that short recordings get at least one packet of
// slack: 250 gives 3, 20 gives 1, and 0 gives 0.
double onePercentOf(std::size_t count)
{
    return std::ceil(double(count) * 0.01);
}

class LostIndexPlayback : public testing::TestWithParam<LostIndexCase> {
protected:
    // The reference is set outside the fixture object, so TearDown has to clear it, or the next
    // case would start with this one's clip.
    void SetUp() override
    {
        const LostIndexCase& tested = GetParam();
        setLostIndexReference(tested.reference[0] ? lostIndexFile(tested.reference) : "");
    }
    void TearDown() override { setLostIndexReference(""); }
};

TEST_P(LostIndexPlayback, PlaysWhatTheMediaDataHolds)
{
    const LostIndexCase& tested = GetParam();
    const std::string path = lostIndexFile(tested.file);
    const std::string reference = tested.reference[0] ? lostIndexFile(tested.reference) : "";
    // Taken before the first open, so that a write by any later step shows up in the comparison at
    // the end.
    const std::uint64_t fileBefore = test::fileChecksum(path);
    const std::uint64_t referenceBefore = reference.empty() ? 0 : test::fileChecksum(reference);

    const test::RecordedStreams original = test::readRecording(lostIndexFile(tested.original), ComparedPictures);
    ASSERT_TRUE(original.opened);
    const Truth truth = truthOf(tested, original);

    // This open only fills the summary; the returned handle is dropped, and readRecording opens
    // the path again for itself.
    LostIndexSummary summary;
    ASSERT_TRUE(openLocalFile(path, {}, &summary)) << "no index rebuilt";
    EXPECT_TRUE(summary.recognised);
    EXPECT_TRUE(summary.rebuilt);
    EXPECT_EQ(summary.parameters, tested.parameters);
    EXPECT_EQ(summary.sound, tested.sound);

    const test::RecordedStreams rebuilt = test::readRecording(path, ComparedPictures);
    ASSERT_TRUE(rebuilt.opened);
    EXPECT_EQ(rebuilt.videoCodec, original.videoCodec);
    // The pictures: as many as the data holds whole, the very packets, and the same pictures.
    EXPECT_NEAR(double(rebuilt.video.size()), double(truth.video.size()), onePercentOf(truth.video.size()));
    // The count above could agree with the wrong packets; this one also requires equal size,
    // checksum and order.
    EXPECT_NEAR(double(matchingInOrder(rebuilt.video, truth.video)), double(truth.video.size()),
                onePercentOf(truth.video.size()));
    EXPECT_EQ(summary.pictureCount, int(rebuilt.video.size()));
    // The last three surviving pictures are left out of the comparison. The test for more than 3
    // keeps the unsigned subtraction from wrapping: 40 packets allow 37 pictures, 2 allow none.
    const std::size_t compared = std::min<std::size_t>(
        {ComparedPictures, original.pictureChecksums.size(), truth.video.size() > 3 ? truth.video.size() - 3 : 0});
    // Has to be fatal, because the loop below indexes up to compared.
    ASSERT_GE(rebuilt.pictureChecksums.size(), compared);
    for (std::size_t i = 0; i < compared; ++i)
        EXPECT_EQ(rebuilt.pictureChecksums[i], original.pictureChecksums[i]) << "picture " << i;
    EXPECT_TRUE(rebuilt.picturesInOrder);
    EXPECT_EQ(rebuilt.pictureErrors, 0);

    // The sound: the same packets at the original's rate, so the tone keeps its pitch.
    if (tested.sound) {
        EXPECT_EQ(rebuilt.audioCodec, original.audioCodec);
        EXPECT_EQ(rebuilt.sampleRate, original.sampleRate);
        // A sine crosses zero twice a period, so 1000 Hz gives 2000 changes a second, with 40
        // either way allowed. Sound meant for 48000 Hz but labelled 44100 would give about 1838
        // and fail.
        EXPECT_NEAR(rebuilt.signChangesPerSecond, 2 * ToneHz, 2 * ToneHz * 0.02);
        // Packets are compared one by one only for AAC; other sound is judged by codec, rate and
        // pitch.
        if (original.audioCodec == AV_CODEC_ID_AAC) {
            EXPECT_NEAR(double(rebuilt.audio.size()), double(truth.audio.size()), onePercentOf(truth.audio.size()));
            // Takes at most the first 50 packets; the minimum keeps the end iterator inside a
            // shorter list. All of them must match, with no tolerance.
            const std::vector<test::RecordedPacket> first(rebuilt.audio.begin(),
                                                          rebuilt.audio.begin() +
                                                              std::min<std::ptrdiff_t>(ComparedSoundPackets,
                                                                                       std::ptrdiff_t(
                                                                                           rebuilt.audio.size())));
            EXPECT_EQ(matchingInOrder(first, truth.audio), first.size());
        }
    }

    // The verdict: index lost and rebuilt, with the share of the media data that plays.
    std::atomic<bool> stop{false};
    IntegrityPass pass(path, stop);
    ASSERT_TRUE(pass.isOpen());
    ASSERT_TRUE(pass.run(IntegrityPass::Depth::KeyFrames, [](int) { return true; }));
    const IntegrityVerdict verdict = judgeIntegrity(pass.findings());
    EXPECT_EQ(verdict.verdictClass, IntegrityClass::IndexRebuilt);
    // The offset comes from the original but holds for the damaged file too, as long as the bytes
    // before the first packet are the same in both. A foreign block counts as media bytes that do
    // not play.
    const std::int64_t mediaBytes = std::int64_t(std::filesystem::file_size(path)) - truth.mediaStart;
    // Shares are in thousandths: 700000 playable bytes of 1000000 give 700, and the tolerance of
    // 10 is one percent of the media data.
    const double truthShare = double(truth.bytes) * 1000 / double(mediaBytes);
    EXPECT_NEAR(verdict.playableShare, truthShare, 10) << "of " << mediaBytes << " media bytes";
    // Exact, because the verdict must carry the same share that the rebuilding reported when the
    // file was opened.
    EXPECT_EQ(verdict.playableShare, summary.playableShare);

    // Nothing was written.
    EXPECT_EQ(test::fileChecksum(path), fileBefore);
    if (!reference.empty()) {
        EXPECT_EQ(test::fileChecksum(reference), referenceBefore);
    }
}

constexpr auto InBand = ParameterSource::InBand;
constexpr auto Reference = ParameterSource::Reference;
constexpr auto Generated = ParameterSource::Generated;

// The parameter source depends on the reference as well as on the file: h264_aac.cut70.mp4 expects
// Reference with its clip and Generated without one.
INSTANTIATE_TEST_SUITE_P(
    Recordings, LostIndexPlayback,
    testing::Values(LostIndexCase{"h264_aac.cut30.mp4", "h264_aac.mp4", "h264_aac.reference.mp4", Reference, true},
                    LostIndexCase{"h264_aac.cut70.mp4", "h264_aac.mp4", "h264_aac.reference.mp4", Reference, true},
                    LostIndexCase{"h264_aac.cut95.mp4", "h264_aac.mp4", "h264_aac.reference.mp4", Reference, true},
                    LostIndexCase{"h264_aac.foreign.mp4", "h264_aac.mp4", "h264_aac.reference.mp4", Reference, true},
                    LostIndexCase{"h264_inband.cut30.mp4", "h264_inband.mp4", "", InBand, true},
                    LostIndexCase{"h264_inband.cut70.mp4", "h264_inband.mp4", "", InBand, true},
                    LostIndexCase{"h264_inband.cut95.mp4", "h264_inband.mp4", "", InBand, true},
                    LostIndexCase{"h265_aac.cut30.mp4", "h265_aac.mp4", "h265_aac.reference.mp4", Reference, true},
                    LostIndexCase{"h265_aac.cut70.mp4", "h265_aac.mp4", "h265_aac.reference.mp4", Reference, true},
                    LostIndexCase{"h265_aac.cut95.mp4", "h265_aac.mp4", "h265_aac.reference.mp4", Reference, true},
                    LostIndexCase{"h264_pcm.cut30.mov", "h264_pcm.mov", "h264_pcm.reference.mov", Reference, true},
                    LostIndexCase{"h264_pcm.cut70.mov", "h264_pcm.mov", "h264_pcm.reference.mov", Reference, true},
                    LostIndexCase{"h264_pcm.cut95.mov", "h264_pcm.mov", "h264_pcm.reference.mov", Reference, true},
                    // No parameter sets in the data and no reference: generated ones, judged by decoding.
                    LostIndexCase{"h264_gen_320x240.cut70.mp4", "h264_gen_320x240.mp4", "", Generated, false},
                    LostIndexCase{"h264_gen_640x360.cut70.mp4", "h264_gen_640x360.mp4", "", Generated, false},
                    LostIndexCase{"h264_gen_1280x720.cut70.mp4", "h264_gen_1280x720.mp4", "", Generated, false},
                    // CAVLC, whose pictures read alike at every QP; a portrait size whose width
                    // landscape sizes share (they decode its first rows cleanly) at a QP far from
                    // 26; slices that start inside macroblock rows.
                    LostIndexCase{"h264_gen_cavlc.cut70.mp4", "h264_gen_cavlc.mp4", "", Generated, false},
                    LostIndexCase{"h264_gen_720x1280_qp40.cut70.mp4", "h264_gen_720x1280_qp40.mp4", "", Generated,
                                  false},
                    LostIndexCase{"h264_gen_slices.cut70.mp4", "h264_gen_slices.mp4", "", Generated, false},
                    LostIndexCase{"h264_aac.cut70.mp4", "h264_aac.mp4", "", Generated, true}));

}  // namespace
}  // namespace movira
