#include "engine/integrity_scan.h"
#include "tests/engine/damaged_copies.h"
#include "tests/engine/media_fixtures.h"
#include "tests/support/leased_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace movira {
namespace {

using test::Damage;

std::string mediaFile(const std::string& name)
{
    return std::string(MOVIRA_TEST_MEDIA_DIR) + "/" + name;
}

// Runs a scan at normal priority, refining to the end, and waits for its final report.
IntegrityReport finalReport(const std::string& path)
{
    std::mutex mutex;
    std::condition_variable changed;
    IntegrityScan scan(path, {IntegrityScan::Priority::Normal, true}, [&] {
        std::lock_guard lock(mutex);
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    const bool done = changed.wait_for(lock, std::chrono::seconds(40), [&] {
        return scan.report().stage == IntegrityStage::Final;
    });
    EXPECT_TRUE(done) << "no final verdict for " << path;
    return scan.report();
}

std::string describe(const IntegrityVerdict& verdict)
{
    std::string text = "until " + std::to_string(verdict.playableUntil) + " of " + std::to_string(verdict.duration) +
                       ", damaged";
    for (const TimeRange& stretch : verdict.damagedStretches)
        text += " " + std::to_string(stretch.start) + "-" + std::to_string(stretch.end);
    return text;
}

struct DamageCase {
    const char* file;
    Damage damage;
    IntegrityClass expected;
    UnplayableCause cause = UnplayableCause::NoCause;
};

void PrintTo(const DamageCase& tested, std::ostream* out)
{
    *out << tested.file << " damage " << int(tested.damage);
}

class IntegrityAccuracy : public testing::TestWithParam<DamageCase> {
protected:
    std::string original() const { return mediaFile(GetParam().file); }
    std::string damagedCopy()
    {
        std::string copy = scratch_.file("copy" + std::filesystem::path(GetParam().file).extension().string());
        test::writeDamagedCopy(original(), copy, GetParam().damage);
        return copy;
    }
    std::int64_t originalSize() const { return std::int64_t(std::filesystem::file_size(original())); }

private:
    test::ScratchFolder scratch_;
};

TEST_P(IntegrityAccuracy, ClassAndPlaceOfTheDamage)
{
    const DamageCase& tested = GetParam();
    const IntegrityVerdict verdict = finalReport(damagedCopy()).verdict;
    ASSERT_EQ(verdict.verdictClass, tested.expected) << describe(verdict);
    EXPECT_EQ(verdict.cause, tested.cause);
    const test::ByteRange bytes = test::damagedBytes(tested.damage, originalSize());
    switch (tested.expected) {
    case IntegrityClass::Complete:
        EXPECT_EQ(verdict.playableShare, 1000);
        EXPECT_TRUE(verdict.damagedStretches.empty());
        break;
    case IntegrityClass::CutShort:
        EXPECT_NEAR(verdict.playableUntil, test::dataEndBefore(original(), bytes.from), 1.0);
        EXPECT_LT(verdict.playableShare, 1000);
        break;
    case IntegrityClass::Damaged: {
        // Damage shows from the first damaged packet on (within a second), and ends at the latest
        // with the key-frame interval (a second) after the last.
        const TimeRange hit = test::packetTimesIn(original(), bytes);
        ASSERT_FALSE(verdict.damagedStretches.empty());
        EXPECT_NEAR(verdict.damagedStretches.front().start, hit.start, 1.0);
        EXPECT_LE(verdict.damagedStretches.back().end, hit.end + 2.0);
        EXPECT_LT(verdict.playableShare, 1000);
        break;
    }
    case IntegrityClass::Unplayable:
        EXPECT_EQ(verdict.playableShare, 0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Intact, IntegrityAccuracy,
    testing::Values(DamageCase{"h264_aac.mp4", Damage::Intact, IntegrityClass::Complete},
                    DamageCase{"video_audio_subs.mkv", Damage::Intact, IntegrityClass::Complete},
                    DamageCase{"video_only.mp4", Damage::Intact, IntegrityClass::Complete},
                    DamageCase{"size_change.ts", Damage::Intact, IntegrityClass::Complete},
                    DamageCase{"audio_only.mp3", Damage::Intact, IntegrityClass::Complete},
                    DamageCase{"audio_only.wav", Damage::Intact, IntegrityClass::Complete},
                    DamageCase{"audio_cover.mp3", Damage::Intact, IntegrityClass::Complete},
                    DamageCase{"audio_subs.mkv", Damage::Intact, IntegrityClass::Complete}));

INSTANTIATE_TEST_SUITE_P(
    Damaged, IntegrityAccuracy,
    testing::Values(
        DamageCase{"video_audio_subs.mkv", Damage::CutInHalf, IntegrityClass::CutShort},
        DamageCase{"audio_only.mp3", Damage::CutInHalf, IntegrityClass::CutShort},
        // The index of this MP4 is at its end: without it nothing can be found.
        DamageCase{"h264_aac.mp4", Damage::CutInHalf, IntegrityClass::Unplayable, UnplayableCause::HeaderDestroyed},
        DamageCase{"h264_aac.mp4", Damage::HoleAt30Percent, IntegrityClass::Damaged},
        DamageCase{"video_audio_subs.mkv", Damage::HoleAt30Percent, IntegrityClass::Damaged},
        DamageCase{"size_change.ts", Damage::HoleAt30Percent, IntegrityClass::Damaged},
        DamageCase{"video_audio_subs.mkv", Damage::BitFlipsFrom10, IntegrityClass::Damaged},
        DamageCase{"size_change.ts", Damage::BitFlipsFrom10, IntegrityClass::Damaged},
        DamageCase{"h264_aac.mp4", Damage::HeadZeroed, IntegrityClass::Unplayable, UnplayableCause::HeaderDestroyed},
        DamageCase{"video_audio_subs.mkv", Damage::HeadZeroed, IntegrityClass::Unplayable,
                   UnplayableCause::HeaderDestroyed},
        DamageCase{"size_change.ts", Damage::HeadZeroed, IntegrityClass::Damaged}));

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
        IntegrityVerdict verdict = finalReport(tested.path).verdict;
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
