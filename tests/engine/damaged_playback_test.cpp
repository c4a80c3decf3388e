// Damaged copies of the generated media, as recovered files come back: each either fails to open
// or plays to its end within its duration and a margin, and stop ends it at any moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/player_harness.h"
#include "tests/engine/waiting.h"

namespace movira::testing {
namespace {

// Beyond its duration, a damaged file may take this long to report its end.
constexpr auto EndMargin = 5s;
// A damaged header may claim any duration; longer than this would hide a hang behind the wait.
constexpr double LongestPlausibleDuration = 60.0;

std::vector<std::string> damagedFiles()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(mediaPath("damaged"), error))
        names.push_back("damaged/" + entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param.substr(info.param.find('/') + 1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class DamagedFile : public PlayerTest, public ::testing::WithParamInterface<std::string> {
protected:
    // What the engine makes of the damage is judged, not its pace: the sound may play ahead of
    // real time, and the pictures follow it.
    DamagedFile() { setenv("SDL_DISKAUDIODELAY", "2", 1); }

    // Opens the file: the duration it reports, or a negative value when it failed to open.
    double open()
    {
        const int result = player_.open(mediaPath(GetParam()), DisplayMode::Automatic);
        const std::vector<Report> reports = log_.reports();
        EXPECT_EQ(reports.size(), 1u) << "opening reports (0, duration) once";
        if (reports.empty())
            return -1.0;
        EXPECT_EQ(reports.back().position, 0.0);
        if (result != 1) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(reports.back().duration, 0.0) << "a file that failed to open has no duration";
            return -1.0;
        }
        return reports.back().duration;
    }

    // Stop returns within a generous deadline, whatever the engine was doing.
    void expectStopFinishes()
    {
        test::Waiter<bool> stopping(
            [this] {
                player_.stop();
                return true;
            },
            [] {});
        EXPECT_TRUE(stopping.finishes()) << "stop did not return";
    }
};

TEST_P(DamagedFile, FailsToOpenOrPlaysToItsEndInTime)
{
    const double duration = open();
    if (duration < 0.0)
        return;
    ASSERT_GE(duration, 0.0);
    ASSERT_LE(duration, LongestPlausibleDuration);
    log_.clear();
    player_.setPaused(Paused::No);
    // A damaged file may have lost its duration (0): it still ends, after at most what any has.
    const double allowed = duration > 0.0 ? duration : LongestPlausibleDuration;
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(allowed) +
                                                                             EndMargin);
    EXPECT_TRUE(log_.waitFor([](const Report& r) { return r.kind == PlayerReport::Ended; }, limit))
        << "no end reported within " << allowed << " s + 5 s";
    const std::vector<Report> reports = log_.reports();
    for (const Report& r : reports)
        EXPECT_TRUE(r.position >= 0.0 && (duration <= 0.0 || r.position <= duration))
            << "a report outside the file: " << r.position;
    expectStopFinishes();
}

enum class Moment { AfterOpen, AfterResume, WhilePlaying, WhilePaused };

TEST_P(DamagedFile, StopsAtAnyMoment)
{
    for (Moment moment : {Moment::AfterOpen, Moment::AfterResume, Moment::WhilePlaying, Moment::WhilePaused}) {
        log_.clear();
        if (open() < 0.0)
            return;
        if (moment != Moment::AfterOpen) {
            log_.clear();
            player_.setPaused(Paused::No);
        }
        // The first report after resume comes once the clocks run; a file that ends at once may
        // send its end report instead.
        if (moment == Moment::WhilePlaying || moment == Moment::WhilePaused)
            log_.waitFor([](const Report&) { return true; }, 5s);
        if (moment == Moment::WhilePaused)
            player_.setPaused(Paused::Yes);
        expectStopFinishes();
    }
}

INSTANTIATE_TEST_SUITE_P(DamagedMedia, DamagedFile, ::testing::ValuesIn(damagedFiles()), testName);

TEST(DamagedMedia, CorpusIsThere)
{
    EXPECT_FALSE(damagedFiles().empty()) << "no damaged media in " << mediaPath("damaged");
}

}  // namespace
}  // namespace movira::testing
