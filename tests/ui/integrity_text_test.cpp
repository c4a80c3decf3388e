#include "ui/integrity_text.h"

#include <gtest/gtest.h>

namespace movira {
namespace {

IntegrityReport finalReport(IntegrityVerdict verdict)
{
    return {IntegrityStage::Final, 1000, std::move(verdict)};
}

TEST(IntegrityText, LinesInTheSkinsLanguage)
{
    const IntegrityVerdict complete{IntegrityClass::Complete, UnplayableCause::NoCause, 340, 340, {}, 1000};
    const IntegrityVerdict cut{IntegrityClass::CutShort, UnplayableCause::NoCause, 340.2, 192.7, {}, 566};
    const IntegrityVerdict damaged{IntegrityClass::Damaged,
                                   UnplayableCause::NoCause,
                                   340,
                                   340,
                                   {{62.3, 68.1}, {100, 101}, {200, 230}},
                                   880};
    const IntegrityVerdict unplayable{IntegrityClass::Unplayable, UnplayableCause::HeaderDestroyed, 0, 0, {}, 0};
    const IntegrityVerdict long_{IntegrityClass::CutShort, UnplayableCause::NoCause, 7322, 3725, {}, 508};
    // A cut file that states no more than it holds: how much is missing is unknown.
    const IntegrityVerdict noTotal{IntegrityClass::CutShort, UnplayableCause::NoCause, 128.4, 128.4, {}, 1000};

    EXPECT_EQ(integrityLine({IntegrityStage::Checking, 425, {}}), "完整性：检查中 42%");
    EXPECT_EQ(integrityLine(finalReport(complete)), "完整性：可完整播放");
    EXPECT_EQ(integrityLine(finalReport(cut)), "完整性：可播放至 03:12（共 05:40）");
    EXPECT_EQ(integrityLine(finalReport(damaged)), "完整性：3 处损坏 01:02–01:09 …");
    EXPECT_EQ(integrityLine(finalReport(unplayable)), "完整性：无法播放（文件头已损坏）");
    EXPECT_EQ(integrityLine(finalReport(long_)), "完整性：可播放至 1:02:05（共 2:02:02）");
    EXPECT_EQ(integrityLine(finalReport(noTotal)), "完整性：可播放至 02:08（其后已截断）");
    EXPECT_EQ(integrityLine({IntegrityStage::Refining, 70, complete}), "完整性：可完整播放（细查中 7%）");
}

// The failure page names what the integrity pass found and only the reasons that can apply: the
// size only for a file over 30 MB, and once a cause is known, the reasons of that cause.
TEST(IntegrityText, TheFailurePagesCauseAndReasons)
{
    struct Case {
        UnplayableCause cause;
        std::int64_t fileBytes;
        const char* causeText;
        const char* reasons;
    };
    const std::int64_t Limit = 30 * 1024 * 1024;
    const Case cases[] = {
        {UnplayableCause::NoCause, 13'800'000, "", "文件格式不支持丨文件已损坏丨预览加载失败"},
        {UnplayableCause::NoCause, Limit, "", "文件格式不支持丨文件已损坏丨预览加载失败"},
        {UnplayableCause::NoCause, Limit + 1, "", "文件超过30M丨文件格式不支持丨文件已损坏丨预览加载失败"},
        {UnplayableCause::Empty, 0, "文件为空", "文件已损坏"},
        {UnplayableCause::HeaderDestroyed, Limit + 1, "文件头已损坏", "文件格式不支持丨文件已损坏"},
        {UnplayableCause::NoMediaStream, 1000, "文件中没有音视频流", "文件格式不支持丨文件已损坏"},
        {UnplayableCause::NoDecoder, 1000, "缺少该编码格式的解码器", "文件格式不支持"},
        {UnplayableCause::NothingDecodes, 1000, "数据无法解码", "文件已损坏"},
        {UnplayableCause::IndexLost, 1000, "索引丢失：缺少参数集", "文件已损坏"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unplayableCauseText(c.cause), c.causeText) << int(c.cause);
        EXPECT_EQ(failureReasons(c.cause, c.fileBytes), c.reasons) << int(c.cause) << ", " << c.fileBytes << " bytes";
    }
}

// A rebuilt index says what plays and whether its parameter sets were guessed; a lost index that
// cannot be rebuilt says how much video the file holds.
TEST(IntegrityText, LinesForALostIndex)
{
    IntegrityVerdict rebuilt{IntegrityClass::IndexRebuilt, UnplayableCause::NoCause, 14.6, 14.6, {}, 980};
    rebuilt.lostIndex.rebuilt = true;
    rebuilt.lostIndex.pictures = true;
    rebuilt.lostIndex.sound = true;
    rebuilt.lostIndex.seconds = 14.6;
    rebuilt.lostIndex.parameters = ParameterSource::Reference;
    EXPECT_EQ(integrityLine(finalReport(rebuilt)), "完整性：索引丢失，已从原始数据重建 00:14（画面与声音）");
    rebuilt.lostIndex.sound = false;
    rebuilt.lostIndex.parameters = ParameterSource::Generated;
    EXPECT_EQ(integrityLine(finalReport(rebuilt)), "完整性：索引丢失，已从原始数据重建 00:14（仅画面，参数为推测）");

    IntegrityVerdict lost{IntegrityClass::Unplayable, UnplayableCause::IndexLost, 0, 0, {}, 0};
    lost.lostIndex.recognised = true;
    lost.lostIndex.videoBytes = 3 * 1024 * 1024 + 512 * 1024;
    EXPECT_EQ(unplayableText(lost), "索引丢失：缺少参数集，文件中有 3.5 MB 视频数据");
    EXPECT_EQ(integrityLine(finalReport(lost)), "完整性：无法播放（索引丢失：缺少参数集，文件中有 3.5 MB 视频数据）");
    lost.lostIndex.videoBytes = 0;
    EXPECT_EQ(unplayableText(lost), "索引丢失：未找到视频数据");
}

}  // namespace
}  // namespace movira
