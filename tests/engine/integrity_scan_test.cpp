#include "engine/integrity/integrity_scan.h"
#include "tests/engine/damage_truth.h"
#include "tests/engine/integrity_waiting.h"
#include "tests/engine/media_fixtures.h"
#include "tests/support/leased_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

namespace movira {
namespace {

std::string mediaFile(const std::string& name)
{
    return std::string(MOVIRA_TEST_MEDIA_DIR) + "/" + name;
}

// A file of the generated set, intact or as its damaged copy (test-media/damaged/NAME.DAMAGE.EXT).
struct DamageCase {
    const char* file;
    const char* damage;  // empty for the intact original
    IntegrityClass expected;
    UnplayableCause cause = UnplayableCause::NoCause;
};

void PrintTo(const DamageCase& tested, std::ostream* out)
{
    *out << tested.file << " " << tested.damage;
}

class IntegrityAccuracy : public testing::TestWithParam<DamageCase> {
protected:
    std::string original() const { return mediaFile(GetParam().file); }
    std::string scanned() const
    {
        if (*GetParam().damage == 0)
            return original();
        const std::filesystem::path name(GetParam().file);
        return mediaFile("damaged/" + name.stem().string() + "." + GetParam().damage + name.extension().string());
    }
};

// The expected class is the table's; where the damage lies comes from the bytes in which the copy
// differs from the original and the original's packets stored there.
TEST_P(IntegrityAccuracy, ClassAndPlaceOfTheDamage)
{
    const DamageCase& tested = GetParam();
    const IntegrityVerdict verdict = test::finalIntegrityReport(scanned()).verdict;
    ASSERT_EQ(verdict.verdictClass, tested.expected) << test::describe(verdict);
    EXPECT_EQ(verdict.cause, tested.cause);
    const test::ByteRange bytes = test::differingBytes(original(), scanned());
    switch (tested.expected) {
    case IntegrityClass::Complete:
        EXPECT_EQ(verdict.playableShare, 1000);
        EXPECT_TRUE(verdict.damagedStretches.empty());
        break;
    case IntegrityClass::CutShort: {
        const double dataEnd = test::dataEndBefore(original(), bytes.from);
        EXPECT_NEAR(verdict.playableUntil, dataEnd, 1.0);
        // Where the file states more than it holds, the share is of the whole original.
        const double whole = test::dataEndBefore(original(), bytes.to);
        if (verdict.duration > verdict.playableUntil) {
            EXPECT_NEAR(verdict.playableShare, dataEnd / whole * 1000, 1000 / whole) << test::describe(verdict);
        }
        break;
    }
    case IntegrityClass::Damaged: {
        // Damage shows from the first damaged packet on (within a second), and ends at the latest
        // with the key-frame interval (a second) after the last. Damage to the header alone, before
        // any packet, shows at the start.
        TimeRange hit = test::packetTimesIn(original(), bytes);
        if (hit.start > hit.end)
            hit = {0, 0};
        ASSERT_FALSE(verdict.damagedStretches.empty());
        EXPECT_NEAR(verdict.damagedStretches.front().start, hit.start, 1.0) << test::describe(verdict);
        EXPECT_LE(verdict.damagedStretches.back().end, hit.end + 2.0) << test::describe(verdict);
        EXPECT_LT(verdict.playableShare, 1000);
        break;
    }
    case IntegrityClass::Unplayable:
        EXPECT_EQ(verdict.playableShare, 0);
        break;
    case IntegrityClass::IndexRebuilt:
        // Part of the media data was cut with the index: less than the whole plays.
        EXPECT_GT(verdict.playableShare, 0);
        EXPECT_LT(verdict.playableShare, 1000);
        break;
    }
}

// Every intact file of the set, the real-world oddities among them (late starts, a stated duration
// longer than the streams, subtitles past the last picture, bare streams): never called damaged.
INSTANTIATE_TEST_SUITE_P(Intact, IntegrityAccuracy,
                         testing::Values(DamageCase{"h264_aac.mp4", "", IntegrityClass::Complete},
                                         DamageCase{"video_audio_subs.mkv", "", IntegrityClass::Complete},
                                         DamageCase{"video_only.mp4", "", IntegrityClass::Complete},
                                         DamageCase{"size_change.ts", "", IntegrityClass::Complete},
                                         DamageCase{"audio_only.mp3", "", IntegrityClass::Complete},
                                         DamageCase{"audio_only.wav", "", IntegrityClass::Complete},
                                         DamageCase{"audio_cover.mp3", "", IntegrityClass::Complete},
                                         DamageCase{"audio_subs.mkv", "", IntegrityClass::Complete},
                                         DamageCase{"tone_mono_44k.mp3", "", IntegrityClass::Complete},
                                         DamageCase{"tone_5_1.wav", "", IntegrityClass::Complete},
                                         DamageCase{"long_clip.mp4", "", IntegrityClass::Complete},
                                         DamageCase{"late_start.ts", "", IntegrityClass::Complete},
                                         DamageCase{"hour_in.ts", "", IntegrityClass::Complete},
                                         DamageCase{"late_start.mpg", "", IntegrityClass::Complete},
                                         DamageCase{"half_second.mpg", "", IntegrityClass::Complete},
                                         DamageCase{"raw.h264", "", IntegrityClass::Complete},
                                         DamageCase{"short_sound.wav", "", IntegrityClass::Complete},
                                         DamageCase{"long_cover.mp3", "", IntegrityClass::Complete},
                                         DamageCase{"subs_after_pictures.mkv", "", IntegrityClass::Complete},
                                         DamageCase{"one_fps.mp4", "", IntegrityClass::Complete},
                                         DamageCase{"long_duration.mkv", "", IntegrityClass::Complete}));

INSTANTIATE_TEST_SUITE_P(
    Damaged, IntegrityAccuracy,
    testing::Values(
        DamageCase{"video_audio_subs.mkv", "cut50", IntegrityClass::CutShort},
        DamageCase{"audio_subs.mkv", "cut50", IntegrityClass::CutShort},
        DamageCase{"audio_only.mp3", "cut50", IntegrityClass::CutShort},
        // Its header states the length of the whole sound.
        DamageCase{"audio_only.wav", "cut50", IntegrityClass::CutShort},
        // MPEG-TS states no duration of its own: the cut shows as a packet the file ends inside.
        DamageCase{"size_change.ts", "cut50", IntegrityClass::CutShort},
        // The index of this MP4 is at its end and lost with it, its parameter sets with it: they
        // are generated, and the half that is left plays.
        DamageCase{"h264_aac.mp4", "cut50", IntegrityClass::IndexRebuilt},
        DamageCase{"h264_aac.mp4", "hole30", IntegrityClass::Damaged},
        DamageCase{"video_audio_subs.mkv", "hole30", IntegrityClass::Damaged},
        DamageCase{"video_only.mp4", "hole30", IntegrityClass::Damaged},
        DamageCase{"size_change.ts", "hole30", IntegrityClass::Damaged},
        DamageCase{"audio_only.mp3", "hole30", IntegrityClass::Damaged},
        DamageCase{"audio_cover.mp3", "hole30", IntegrityClass::Damaged},
        DamageCase{"h264_aac.mp4", "flip997", IntegrityClass::Damaged},
        DamageCase{"video_audio_subs.mkv", "flip997", IntegrityClass::Damaged},
        DamageCase{"size_change.ts", "flip997", IntegrityClass::Damaged},
        DamageCase{"h264_aac.mp4", "head4k", IntegrityClass::Unplayable, UnplayableCause::HeaderDestroyed},
        DamageCase{"video_audio_subs.mkv", "head4k", IntegrityClass::Unplayable, UnplayableCause::HeaderDestroyed},
        DamageCase{"size_change.ts", "head4k", IntegrityClass::Damaged},
        DamageCase{"audio_only.mp3", "head4k", IntegrityClass::Damaged},
        // Tags and Info frame intact, the frames after them lost: damage at the start, not a cut.
        DamageCase{"audio_only.mp3", "lostfirst", IntegrityClass::Damaged},
        // Guessed from what follows the zeros, the sound decodes as noise.
        DamageCase{"audio_only.wav", "head4k", IntegrityClass::Unplayable, UnplayableCause::HeaderDestroyed},
        // Only the tags with the cover are lost: the damage is at the start.
        DamageCase{"audio_cover.mp3", "head4k", IntegrityClass::Damaged}));

TEST(IntegrityScan, UnplayableFilesNameTheirCause)
{
    test::ScratchFolder scratch;
    const std::string subtitlesOnly = scratch.file("subtitles.srt");
    test::writeSubRip(subtitlesOnly);
    const std::string unknownCodec = scratch.file("unknown.wav");
    test::writeWav(unknownCodec, 0x7777);
    const struct {
        std::string path;
        UnplayableCause cause;
    } cases[] = {{mediaFile("empty.mp4"), UnplayableCause::Empty},
                 {mediaFile("random.bin"), UnplayableCause::HeaderDestroyed},
                 {subtitlesOnly, UnplayableCause::NoMediaStream},
                 {unknownCodec, UnplayableCause::NoDecoder}};
    for (const auto& tested : cases) {
        IntegrityVerdict verdict = test::finalIntegrityReport(tested.path).verdict;
        EXPECT_EQ(verdict.verdictClass, IntegrityClass::Unplayable) << tested.path;
        EXPECT_EQ(verdict.cause, tested.cause) << tested.path;
    }
}

// Stopping does not wait for a file that is slow to open (its opening waits for a lease the
// test holds): the scan gives up while its reader still waits, and tells nothing afterwards.
TEST(IntegrityScan, StoppingDoesNotWaitForAFileThatIsSlowToOpen)
{
    test::LeasedFile file(mediaFile("h264_aac.mp4"));
    ASSERT_TRUE(file.isHeld());
    IntegrityScan scan(file.path(), {IntegrityScan::Priority::Normal, true}, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!file.openAttempted() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(file.openAttempted()) << "the scan never opened the file";
    scan.stop();
    EXPECT_TRUE(file.readerWaiting()) << "stopping waited for the opening";
    file.release();
    EXPECT_EQ(scan.report().stage, IntegrityStage::Checking);
}

}  // namespace
}  // namespace movira
