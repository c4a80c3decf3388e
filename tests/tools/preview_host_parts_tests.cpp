// The preview host's parts that need no X server: options, named places, the raw-data view, the
// launch line and the file information.
#include "tests/tools/launch_request.h"
#include "tools/preview_host/file_info.h"
#include "tools/preview_host/hex_view.h"
#include "tools/preview_host/host_options.h"
#include "tools/preview_host/launch_line.h"
#include "tools/preview_host/named_places.h"
#include "tools/preview_host/recovered_copy.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <vector>

namespace movira::host {
namespace {

HostOptions parsed(const std::vector<std::string>& arguments)
{
    // The message is evaluated only when the check fails, so std::get finds an error there;
    // refused arguments then yield default options and the test runs on.
    auto result = parseHostOptions(arguments);
    EXPECT_TRUE(std::holds_alternative<HostOptions>(result)) << std::get<OptionError>(result).message;
    return std::holds_alternative<HostOptions>(result) ? std::get<HostOptions>(result) : HostOptions{};
}

TEST(HostOptionsTest, ReadsEveryOption)
{
    HostOptions options = parsed({"--player", "/p/Movira.exe", "--audio-mode", "--no-start", "--declared-size",
                                  "3000000000", "--xvfb", "--screenshot", "/tmp/a.png@2.5", "--screenshot",
                                  "/tmp/b.png", "--click", "seek@0.25@3", "--close-after", "7", "--timeout", "9",
                                  "clip.mp4"});
    EXPECT_EQ(options.playerPath, "/p/Movira.exe");
    EXPECT_TRUE(options.audioMode);
    EXPECT_FALSE(options.sendStart);
    EXPECT_EQ(options.declaredSize, 3000000000LL);
    EXPECT_TRUE(options.privateXServer);
    ASSERT_EQ(options.screenshots.size(), 2u);
    EXPECT_EQ(options.screenshots[0].path, "/tmp/a.png");
    EXPECT_DOUBLE_EQ(options.screenshots[0].seconds, 2.5);
    EXPECT_DOUBLE_EQ(options.screenshots[1].seconds, ScreenshotRequest::DefaultScreenshotSeconds);
    // One --click gives two entries because --close-after 7 is stored as a click on the close
    // place at 7 seconds.
    ASSERT_EQ(options.clicks.size(), 2u);
    EXPECT_EQ(options.clicks[0].place.place, Place::Seek);
    EXPECT_DOUBLE_EQ(options.clicks[0].place.fraction, 0.25);
    EXPECT_DOUBLE_EQ(options.clicks[0].seconds, 3);
    EXPECT_EQ(options.clicks[1].place.place, Place::Close);
    EXPECT_DOUBLE_EQ(options.clicks[1].seconds, 7);
    EXPECT_EQ(options.timeoutSeconds, 9);
    EXPECT_EQ(options.mediaFile, "clip.mp4");
}

// Only a run that nobody watches, or that closes the preview itself, gives up on its own.
TEST(HostOptionsTest, APreviewOnTheUsersDisplayLastsAsLongAsTheUserWants)
{
    constexpr double Forever = std::numeric_limits<double>::infinity();
    constexpr double Default = HostOptions::DefaultTimeoutSeconds;
    struct Case {
        std::vector<std::string> arguments;
        bool onUsersDisplay;
        double expected;
    };
    // An explicit --timeout wins in either order with --desktop; otherwise --desktop removes the
    // limit. Without both, the default applies off the user's display or when a click on close is
    // planned, while a click elsewhere, such as seek, leaves the run unlimited.
    const Case cases[]{
        {{"clip.mp4"}, true, Forever},
        {{"--screenshot", "/tmp/a.png", "--click", "seek@0.5@1", "clip.mp4"}, true, Forever},
        {{"--desktop", "clip.mp4"}, true, Forever},
        {{"--desktop", "clip.mp4"}, false, Forever},
        {{"clip.mp4"}, false, Default},
        {{"--close-after", "8", "clip.mp4"}, true, Default},
        {{"--click", "close@8", "clip.mp4"}, true, Default},
        {{"--timeout", "5", "clip.mp4"}, true, 5},
        {{"--desktop", "--timeout", "5", "clip.mp4"}, true, 5},
        {{"--timeout", "5", "--desktop", "clip.mp4"}, false, 5},
    };
    for (const Case& c : cases) {
        HostOptions options = parsed(c.arguments);
        // Two infinities compare equal, so EXPECT_EQ also works for the runs without a limit.
        EXPECT_EQ(timeLimitSeconds(options, c.onUsersDisplay), c.expected)
            << c.arguments[0] << " on the user's display: " << c.onUsersDisplay;
    }
}

TEST(HostOptionsTest, RefusesBadInput)
{
    // Refused here are a click without a time, an unknown place, a fraction above 1, a limit of
    // zero or less, letters where a number should be, a screenshot without a path, a missing or
    // empty option value, an unknown option and a second media file.
    const std::vector<std::vector<std::string>> cases{
        {"--click", "close"},   {"--click", "nowhere@1"},  {"--click", "seek@1.5@1"},
        {"--timeout", "0"},     {"--timeout", "-3"},       {"--declared-size", "12x"},
        {"--screenshot", "@2"}, {"--close-after", "soon"}, {"--player"},
        {"--unknown"},          {"a.mp4", "b.mp4"},        {"--player", ""},
    };
    for (const auto& arguments : cases)
        EXPECT_TRUE(std::holds_alternative<OptionError>(parseHostOptions(arguments))) << arguments[0];
}

TEST(RecoveredCopyTest, NamesTheCopyAfterTheOriginal)
{
    struct Case {
        const char* original;
        int attempt;
        const char* expected;
    };
    // The mark goes before the last dot, so take.2.mkv keeps its .2 in front of it; a name without
    // a dot gets it at the end. Attempt 1 carries no number, later attempts do.
    const Case cases[]{
        {"/home/u/clip.mp4", 1, "/home/u/clip (recovered).mp4"},
        {"/home/u/clip.mp4", 2, "/home/u/clip (recovered 2).mp4"},
        {"/home/u/song", 1, "/home/u/song (recovered)"},
        {"/home/u/take.2.mkv", 12, "/home/u/take.2 (recovered 12).mkv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recoveredName(c.original, c.attempt), c.expected);
}

// The expected points are mostly centres: tab-info is at x 20 + 96 + 8 + 48 = 172 and y 48 + 47 /
// 2 = 71 in whole numbers. The recover button lies half a bar and half a strip below the control
// bar's middle, 453 + 14 + 40 = 507. These numbers must move with the layout's sizes.
TEST(NamedPlacesTest, FollowThePreviewLayout)
{
    struct Case {
        const char* name;
        platform::Point expected;
    };
    // Worked out from preview.xml by hand: caption 48, tab bar 47 with inset 20 and tabs 96 + 8,
    // media area 10 in from the page, control bar 28 high above the 80-high recover strip.
    const Case cases[]{
        {"close", {654, 24}},           {"tab-preview", {68, 71}},
        {"tab-info", {172, 71}},        {"tab-data", {276, 71}},
        {"play-pause", {29, 453}},      {"back", {53, 453}},
        {"forward", {427, 453}},        {"recover", {340, 507}},
        {"recover-failed", {340, 419}}, {"recover-too-large", {340, 395}},
        {"replay", {340, 263}},         {"seek@0", {71, 453}},
        {"seek@1", {410, 453}},         {"volume@1", {659, 453}},
    };
    for (const Case& c : cases) {
        auto place = parsePlace(c.name);
        ASSERT_TRUE(place) << c.name;
        platform::Point at = placePosition(*place);
        EXPECT_EQ(at.x, c.expected.x) << c.name;
        EXPECT_EQ(at.y, c.expected.y) << c.name;
    }
    // A slider place needs a fraction that is present and not negative, and place names are
    // matched with their case.
    EXPECT_FALSE(parsePlace("seek@"));
    EXPECT_FALSE(parsePlace("seek@-0.1"));
    EXPECT_FALSE(parsePlace("Close"));
}

TEST(HexViewTest, ShowsOffsetDataAndTextColumns)
{
    // The values wrap past 255, so bytes 256 to 299 hold 0 to 43. A view of all 300 would end in
    // 2B; ending in FE FF at offset F0 shows that the view stops after 256 bytes.
    std::vector<unsigned char> bytes(300);
    std::iota(bytes.begin(), bytes.end(), 0);
    HexView view = makeHexView(bytes);
    EXPECT_TRUE(view.offsets.starts_with("00000000\n00000010\n"));
    EXPECT_TRUE(view.offsets.ends_with("\n000000F0"));
    EXPECT_TRUE(view.data.starts_with("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10 11"));
    EXPECT_TRUE(view.data.ends_with("FE FF"));
    // Line 3 holds 0x30..0x3F: the digits, ":;<", "=" shown as ".", then ">?".
    EXPECT_NE(view.text.find("\n0123456789:;<.>?\n"), std::string::npos);
    // Bytes 0x00 to 0x0F are not printable and give sixteen dots, one character per byte.
    EXPECT_TRUE(view.text.starts_with("................\n"));
    // Sixteen lines have 15 breaks, as the last one ends without a newline.
    EXPECT_EQ(std::count(view.text.begin(), view.text.end(), '\n'), 15);
}

TEST(HexViewTest, ShortFileGivesAShortLastLine)
{
    // Five bytes make one line without padding or a trailing space, and 0x00 and 0xFF both turn
    // into dots.
    const unsigned char bytes[]{'M', 'o', 'v', 0x00, 0xFF};
    HexView view = makeHexView(bytes);
    EXPECT_EQ(view.offsets, "00000000");
    EXPECT_EQ(view.data, "4D 6F 76 00 FF");
    EXPECT_EQ(view.text, "Mov..");
    EXPECT_EQ(makeHexView({}).data, "");
}

PreviewDescription sampleDescription()
{
    // The file information holds Chinese text, so a round trip also tests the conversion between
    // UTF-8 and UTF-16 beyond ASCII.
    PreviewDescription description;
    description.titleText = "holiday.mp4";
    description.fileInfo = "{b}大小：{/b}300 字节{n}";
    description.offsets = "00000000";
    description.data = "4D 5A";
    description.text = "MZ";
    description.filePathName = "/tmp/movira-host-x/holiday.mp4";
    description.filePath = "/tmp/movira-host-x";
    description.fileName = "holiday.mp4";
    description.declaredSize = 300;
    return description;
}

TEST(LaunchLineTest, EveryKeyRoundTrips)
{
    // The line goes through readLaunchParameters, so builder and reader must agree on the keys.
    // The sample sets no icon, which must therefore come back empty.
    PreviewDescription description = sampleDescription();
    std::optional<std::string> line = buildLaunchLine(description);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->starts_with("[.#.]"));
    PreviewRequest request = test::readLaunchLine(*line);
    EXPECT_EQ(test::utf8(request.title_text_), description.titleText);
    EXPECT_EQ(test::utf8(request.file_info_), description.fileInfo);
    EXPECT_EQ(test::utf8(request.offset_), description.offsets);
    EXPECT_EQ(test::utf8(request.data_), description.data);
    EXPECT_EQ(test::utf8(request.text_), description.text);
    EXPECT_EQ(test::utf8(request.file_path_name_), description.filePathName);
    EXPECT_EQ(test::utf8(request.file_path_), description.filePath);
    EXPECT_EQ(test::utf8(request.file_name_), description.fileName);
    EXPECT_EQ(request.file_alloc_size_, 300);
    EXPECT_EQ(request.file_icon_, u"");
}

TEST(LaunchLineTest, TextsCannotAddOrCutItems)
{
    // Left unchanged, this title would end its item at the delimiter and add a second
    // file_path_name_ that replaces the real one, as a later item wins. The builder therefore
    // swaps = and the # inside the delimiter for full-width characters, which do not split. A
    // negative size is carried as it is.
    PreviewDescription description = sampleDescription();
    description.titleText = "a=b[.#.]file_path_name_=/home/user/keep.doc";
    description.text = "x=y\n[.#.]";
    description.declaredSize = -5;
    PreviewRequest request = test::readLaunchLine(*buildLaunchLine(description));
    EXPECT_EQ(test::utf8(request.file_path_name_), description.filePathName);
    EXPECT_EQ(test::utf8(request.title_text_), "a＝b[.＃.]file_path_name_＝/home/user/keep.doc");
    EXPECT_EQ(test::utf8(request.text_), "x＝y\n[.＃.]");
    EXPECT_EQ(request.file_alloc_size_, -5);
}

TEST(LaunchLineTest, RefusesPathsItCannotCarry)
{
    // A path must name the real file, so it cannot be altered like a text: one with = or the
    // delimiter gives no line at all, and neither does an empty one.
    for (const char* path : {"/tmp/a=b/clip.mp4", "/tmp/x[.#.]y/clip.mp4", ""}) {
        PreviewDescription description = sampleDescription();
        description.filePathName = path;
        EXPECT_FALSE(buildLaunchLine(description)) << path;
    }
}

TEST(FileInfoTest, DescribesSizeTypeAndName)
{
    // The unit in brackets is a power of 1024: 1536 / 1024 gives 1.5 KB, and 3221225472 is 3 times
    // 1024 to the third, so 3.0 GB. For 300 there is no bracket.
    EXPECT_EQ(describeSize(300), "300 字节");
    EXPECT_EQ(describeSize(1536), "1,536 字节 (1.5 KB)");
    EXPECT_EQ(describeSize(3221225472), "3,221,225,472 字节 (3.0 GB)");
    EXPECT_EQ(describeType("clip.mp4"), "MP4 文件");
    EXPECT_EQ(describeType("README"), "文件");
    // Only the opening { and < of the name become full-width, which keeps it from starting a tag,
    // while the {b} and {n} around it stay real.
    std::string info = describeFile({"a{b}<c>.mp4", "/data", 10, 0, 0});
    EXPECT_NE(info.find("{b}文件名：{/b}a｛b}＜c>.mp4{n}"), std::string::npos);
}

}  // namespace
}  // namespace movira::host
