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

}  // namespace
}  // namespace movira
