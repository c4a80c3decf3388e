// The integrity verdict held against a full decode that the test does itself, over files made by
// real encoders (test-media/encoders) and their damaged copies.
#include "engine/integrity/integrity_scan.h"
#include "tests/engine/damage_truth.h"
#include "tests/engine/integrity_waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace movira {
namespace {

constexpr const char* Damages[] = {"", "cut50", "tail10", "hole30", "flip997", "head4k"};
// How far the share may lie from the decoded share, in thousandths.
constexpr int ShareTolerance = 50;
// A decode that ends this close to the intact file's end reaches it: a second, or a tenth of a
// short file.
double endTolerance(double duration)
{
    return std::min(1.0, duration / 10);
}

std::string corpusFile(const std::string& name)
{
    return std::string(MOVIRA_TEST_MEDIA_DIR) + "/encoders/" + name;
}

struct Sample {
    std::string file;
    std::string damage;  // empty for the intact file
};

void PrintTo(const Sample& sample, std::ostream* out)
{
    *out << sample.file << " " << (sample.damage.empty() ? "intact" : sample.damage);
}

std::vector<Sample> samples()
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(corpusFile(""), error))
        if (entry.is_regular_file())
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    std::vector<Sample> all;
    for (const std::string& file : files)
        for (const char* damage : Damages)
            all.push_back({file, damage});
    return all;
}

std::string sampleName(const testing::TestParamInfo<Sample>& info)
{
    std::string name = info.param.file + (info.param.damage.empty() ? "_intact" : "_" + info.param.damage);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

std::string copyOf(const Sample& sample)
{
    if (sample.damage.empty())
        return corpusFile(sample.file);
    const std::filesystem::path name(sample.file);
    return corpusFile("damaged/" + name.stem().string() + "." + sample.damage + name.extension().string());
}

// The class a full decode gives: nothing clean is unplayable; every frame clean to the end is
// complete; a copy that lost its end and plays short is cut; anything else is damaged.
IntegrityClass truthClass(const test::FullDecode& copy, double duration, bool shortened)
{
    if (!copy.decodes || copy.guessedOtherFormat)
        return IntegrityClass::Unplayable;
    const bool reachesTheEnd = copy.end >= duration - endTolerance(duration);
    if (copy.errorReports == 0 && copy.gaps.empty() && reachesTheEnd)
        return IntegrityClass::Complete;
    if (shortened && !reachesTheEnd)
        return IntegrityClass::CutShort;
    return IntegrityClass::Damaged;
}

class IntegrityAgainstFullDecode : public testing::TestWithParam<Sample> {};

TEST_P(IntegrityAgainstFullDecode, ClassShareAndCauseAgree)
{
    const Sample& sample = GetParam();
    const std::string original = corpusFile(sample.file);
    const std::string copy = copyOf(sample);
    const test::FullDecode intact = test::decodeFully(original);
    ASSERT_TRUE(intact.decodes && intact.errorReports == 0 && intact.gaps.empty()) << "the corpus file is damaged";
    const double duration = intact.end;
    const test::FullDecode truth = test::decodeFully(copy);
    const test::ByteRange bytes = test::differingBytes(original, copy);
    const bool shortened = std::filesystem::file_size(copy) < std::filesystem::file_size(original);
    IntegrityClass expected = truthClass(truth, duration, shortened);
    const int decodedShare = int(std::lround(test::cleanSeconds(truth, duration) / duration * 1000));

    const IntegrityVerdict verdict = test::finalIntegrityReport(copy).verdict;
    std::printf("| %-16s | %-8s | decode: class %d, share %4d, %3d errors | verdict: %s\n", sample.file.c_str(),
                sample.damage.empty() ? "intact" : sample.damage.c_str(), int(expected), decodedShare,
                truth.errorReports, test::describe(verdict).c_str());
    // Damage that no decoder reports (bytes changed inside pictures that have no checks) is invisible
    // to the decode; the verdict may still find it from what the container shows.
    const bool invisible = expected == IntegrityClass::Complete && !sample.damage.empty();
    if (invisible && verdict.verdictClass == IntegrityClass::Damaged)
        expected = IntegrityClass::Damaged;
    EXPECT_EQ(verdict.verdictClass, expected) << test::describe(verdict);
    if (expected == IntegrityClass::Unplayable) {
        const bool headerLost = !truth.opened || truth.guessedOtherFormat;
        EXPECT_EQ(verdict.cause, headerLost ? UnplayableCause::HeaderDestroyed : UnplayableCause::NothingDecodes);
        return;
    }
    EXPECT_EQ(verdict.cause, UnplayableCause::NoCause);
    // A file that states no duration of its own and lost its end cannot tell how much is missing:
    // the verdict's end is where the decode ends. Where the copy still holds the original's head up
    // to its first packet and its last packet, these tell the end (an Ogg page's granule position),
    // and the share must agree.
    const bool endLost = truth.end < duration - endTolerance(duration);
    const test::ByteRange packets = test::packetPositions(original);
    const bool endsKept = bytes.from >= packets.from && bytes.to <= packets.to;
    if (endLost && !truth.durationStated && !endsKept)
        EXPECT_NEAR(verdict.playableUntil, truth.end, endTolerance(duration)) << test::describe(verdict);
    else
        EXPECT_NEAR(verdict.playableShare, decodedShare, ShareTolerance) << test::describe(verdict);
    // Damage that destroyed the file's start shows at the start.
    if (expected == IntegrityClass::Damaged && bytes.from == 0 && !invisible) {
        ASSERT_FALSE(verdict.damagedStretches.empty());
        EXPECT_LT(verdict.damagedStretches.front().start, IntegrityToleranceSeconds);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, IntegrityAgainstFullDecode, testing::ValuesIn(samples()), sampleName);

TEST(IntegrityAgainstFullDecode, TheCorpusIsThere)
{
    EXPECT_FALSE(samples().empty()) << "no media in " << corpusFile("");
}

}  // namespace
}  // namespace movira
