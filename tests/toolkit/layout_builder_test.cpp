/*
 * Builds layouts from the skin package and from a small fixture package, then checks the control
 * tree, window settings, fonts and positions that come out. Each test selects its package first,
 * because SkinPackage is one instance for the whole process and an earlier test may have left
 * another archive in it. Shared fonts and styles are looked up in ResourceTable::shared(), while a
 * window's own fonts are in the resources of its Layout, so the same font id can mean different
 * things in the two tables.
 */
#include "toolkit/layout_builder.h"

#include "skin_fixture.h"
#include "toolkit/container.h"
#include "toolkit/label.h"
#include "toolkit/slider.h"
#include "toolkit/tab_layout.h"
#include "toolkit/vertical_layout.h"

#include <gtest/gtest.h>

namespace movira::toolkit {
namespace {

// Selects the skin package and builds one layout from it. ASSERT macros work only in functions
// that return void, so a failed build is recorded with EXPECT and a default Layout is returned;
// the calling test then carries on.
Layout buildSkinLayout(const char* path)
{
    test::usePackageFile(MOVIRA_SKIN_ZIP);
    auto layout = LayoutBuilder().build(path);
    EXPECT_TRUE(layout) << path;
    return layout ? std::move(*layout) : Layout{};
}

TEST(LayoutBuilder, MainLayoutIncludesTheSharedFontsWithTheirIds)
{
    Layout layout = buildSkinLayout("preview.xml");
    struct Case {
        int id;
        const char* face;
        int size;
        bool bold;
    };
    const Case cases[] = {
        {0, "微软雅黑", 12, false},      {1, "微软雅黑", 12, true},    {2, "微软雅黑", 13, true},
        {3, "微软雅黑", 13, false},      {4, "微软雅黑", 14, true},    {5, "微软雅黑", 14, false},
        {6, "微软雅黑", 15, false},      {7, "微软雅黑", 15, true},    {8, "微软雅黑", 18, true},
        {9, "微软雅黑", 18, false},      {10, "微软雅黑", 24, true},   {11, "微软雅黑", 16, false},
        {12, "微软雅黑", 16, true},      {13, "微软雅黑", 18, true},   {14, "微软雅黑", 26, false},
        {36, "微软雅黑", 36, false},     {37, "微软雅黑", 20, true},   {38, "微软雅黑", 22, true},
        {100, "Courier New", 14, false}, {101, "微软雅黑", 10, false}, {103, "微软雅黑", 20, true},
    };
    for (const Case& c : cases) {
        // The lookup gives a pointer that is null for an unknown id, so it is asserted before the
        // fields are read. The ids have gaps, such as 14 to 36, and are keys rather than
        // positions.
        const FontSpec* font = ResourceTable::shared().font(c.id);
        ASSERT_NE(font, nullptr) << c.id;
        EXPECT_EQ(font->face, c.face) << c.id;
        EXPECT_EQ(font->size, c.size) << c.id;
        EXPECT_EQ(font->bold, c.bold) << c.id;
    }
    // The window's own fonts come first: its font 1 is 16 regular, not the shared 12 bold.
    ASSERT_NE(layout.resources.font(1), nullptr);
    EXPECT_EQ(layout.resources.font(1)->size, 16);
    EXPECT_FALSE(layout.resources.font(1)->bold);
    // The default font is separate from font 1: it has size 12 here, while the window's font 1 has
    // size 16.
    EXPECT_EQ(layout.resources.defaultFont()->size, 12);
}

TEST(LayoutBuilder, MainLayoutCarriesTheWindowSettingsAndPagesInOrder)
{
    Layout layout = buildSkinLayout("preview.xml");
    EXPECT_EQ(layout.settings.size.width, 681);
    EXPECT_EQ(layout.settings.size.height, 547);
    EXPECT_EQ(layout.settings.minSize.width, 681);
    EXPECT_EQ(layout.settings.caption, (Edges{0, 0, 0, 48}));
    EXPECT_EQ(layout.settings.sizeBox, Edges{});
    EXPECT_EQ(layout.settings.shadowImage, "common/shadow2.png");
    EXPECT_EQ(layout.settings.shadowSize, 25);

    auto* fileTab = dynamic_cast<TabLayout*>(layout.root->findControl("fileTab"));
    ASSERT_NE(fileTab, nullptr);
    // This is an ASSERT because pages up to index 7 are read below; with fewer pages those reads
    // would run past the end.
    ASSERT_EQ(fileTab->count(), 8);
    EXPECT_EQ(fileTab->currentIndex(), 0);
    // Finding a known control inside a page proves the page order, which matters because code
    // selects pages by index, as selectItem(4) does in the media page test.
    EXPECT_NE(fileTab->children()[4]->findControl("medioLayout"), nullptr);
    EXPECT_NE(fileTab->children()[5]->findControl("recoverBtn"), nullptr);
    EXPECT_NE(fileTab->children()[7]->findControl("preview_toobigCtrl"), nullptr);
    auto* pageTab = dynamic_cast<TabLayout*>(layout.root->findControl("pageTab"));
    ASSERT_NE(pageTab, nullptr);
    EXPECT_EQ(pageTab->count(), 3);
    EXPECT_NE(pageTab->children()[1]->findControl("OffsetLabel"), nullptr);
    EXPECT_NE(pageTab->children()[2]->findControl("FileInfoLabel"), nullptr);
}

TEST(LayoutBuilder, SharedDefaultsAndStylesReachTheControls)
{
    Layout layout = buildSkinLayout("preview.xml");
    ASSERT_NE(ResourceTable::shared().defaultAttributes("VScrollBar"), nullptr);
    ASSERT_NE(ResourceTable::shared().defaultAttributes("HScrollBar"), nullptr);
    ASSERT_NE(ResourceTable::shared().style("v_line_type"), nullptr);

    auto* offsets = dynamic_cast<Label*>(layout.root->findControl("OffsetLabel"));
    ASSERT_NE(offsets, nullptr);
    // The separator is reached by position, as the second child of the row that holds OffsetLabel.
    // The count of 5 is asserted first so that index 1 exists and a changed row is noticed.
    auto* row = offsets->parent();
    ASSERT_EQ(row->children().size(), 5u);
    const Control& separator = *row->children()[1];
    EXPECT_EQ(separator.fixedWidth(), 1);
    // Only the file name is checked, so this holds whether or not the package contains the
    // picture.
    EXPECT_EQ(separator.bkImage().file, "common/ver_line.png");

    // The row's parent is the scrolling area, and its scroll bar is a separate object reached
    // through scrollBar().
    auto* area = dynamic_cast<VerticalLayout*>(row->parent());
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->scrollBar(), nullptr);
    EXPECT_EQ(area->scrollBar()->fixedWidth(), 10);
}

TEST(LayoutBuilder, OverlayAndVideoLayoutsCarryTheirContent)
{
    Layout overlay = buildSkinLayout("preview/MedioEndShadeWnd.xml");
    EXPECT_TRUE(overlay.settings.translucent);
    EXPECT_EQ(overlay.settings.size.width, 661);
    EXPECT_EQ(overlay.settings.size.height, 365);
    EXPECT_EQ(overlay.root->bkColor(), 0xCC000000u);
    EXPECT_EQ(overlay.resources.defaultFont()->size, 16);
    Control* replay = overlay.root->findControl("rebroadBtn");
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->fixedWidth(), 45);
    EXPECT_EQ(replay->bkImage().file, "preview/rebroadcast.png");

    Layout video = buildSkinLayout("UFVideo.xml");
    EXPECT_EQ(video.settings.size.width, 600);
    EXPECT_EQ(video.root->kind(), "VerticalLayout");
    EXPECT_EQ(video.root->bkColor(), 0xFFF1F1F9u);
}

TEST(LayoutBuilder, MediaPageLeavesTheVideoAreaBetweenMarginsBarAndRecoverStrip)
{
    Layout layout = buildSkinLayout("preview.xml");
    static_cast<TabLayout*>(layout.root->findControl("fileTab"))->selectItem(4);
    // Positions exist only once the root has been given a rectangle, so every rect is read after
    // this call. 681 by 547 is the window size that the layout itself asks for.
    layout.root->setRect({0, 0, 681, 547});
    Rect page = layout.root->findControl("fileTab")->rect();
    Rect media = layout.root->findControl("medioLayout")->rect();
    Rect bar = layout.root->findControl("medioSetHor")->rect();
    Rect strip = layout.root->findControl("MedioRecLayout")->rect();
    EXPECT_EQ(media.left, page.left + 10);
    EXPECT_EQ(media.top, page.top + 10);
    EXPECT_EQ(media.right, page.right - 10);
    EXPECT_EQ(bar.height(), 28);
    // The bar ends where the media area ends, while the recover strip ends at the bottom of the
    // page.
    EXPECT_EQ(bar.bottom, media.bottom);
    EXPECT_EQ(strip.height(), 80);
    EXPECT_EQ(strip.bottom, page.bottom);
    // Centred vertically in the bar.
    Rect seek = layout.root->findControl("playSeek")->rect();
    EXPECT_EQ(seek.height(), 4);
    // The bar is 28 high and the slider 4, so (28 - 4) / 2 leaves 12 above it.
    EXPECT_EQ(seek.top, bar.top + 12);
}

TEST(LayoutBuilder, UnknownElementIsLeftOutWithItsContentAndTheRestIsBuilt)
{
    test::usePackageFile(MOVIRA_FIXTURE_ZIP);
    auto layout = LayoutBuilder().build("unknown_element.xml");
    ASSERT_TRUE(layout);
    auto* column = dynamic_cast<Container*>(layout->root.get());
    ASSERT_NE(column, nullptr);
    // Only the two siblings remain: the unknown element is not replaced by a placeholder, and its
    // child insideUnknown is not moved up into the column.
    ASSERT_EQ(column->children().size(), 2u);
    EXPECT_EQ(column->children()[0]->name(), "before");
    EXPECT_EQ(column->children()[1]->name(), "after");
    EXPECT_EQ(column->findControl("insideUnknown"), nullptr);
}

TEST(LayoutBuilder, CustomFactoryBuildsKindsTheRegistryLacks)
{
    test::usePackageFile(MOVIRA_FIXTURE_ZIP);
    // The factory returns null for a kind it does not know. For FancyWidget it returns a
    // Container, which can hold children, so insideUnknown from the same file is now built and
    // found.
    LayoutBuilder builder([](std::string_view kind) -> std::unique_ptr<Control> {
        return kind == "FancyWidget" ? std::make_unique<Container>() : nullptr;
    });
    auto layout = builder.build("unknown_element.xml");
    ASSERT_TRUE(layout);
    EXPECT_NE(layout->root->findControl("insideUnknown"), nullptr);
}

TEST(LayoutBuilder, MissingBrokenAndSelfIncludingLayoutsFail)
{
    test::usePackageFile(MOVIRA_FIXTURE_ZIP);
    EXPECT_FALSE(LayoutBuilder().build("absent.xml"));
    EXPECT_FALSE(LayoutBuilder().build("broken.xml"));
    // A layout that includes itself must end in a failed build rather than recurse without end.
    EXPECT_FALSE(LayoutBuilder().build("self_include.xml"));
}

TEST(SkinPackage, AbsentResourceTableAndNonZipBytesChangeNothing)
{
    test::usePackageFile(MOVIRA_SKIN_ZIP);
    EXPECT_FALSE(SkinPackage::instance().loadResourceTable("res.xml"));
    // The array includes its terminating null, so sizeof passes 18 bytes for 17 characters. It is
    // static, so the bytes outlive the test.
    static const char notZip[] = "not a zip archive";
    EXPECT_FALSE(SkinPackage::instance().useArchive(notZip, sizeof notZip));
    EXPECT_FALSE(SkinPackage::instance().useArchive(nullptr, 0));
    // The refused archives have not displaced the one selected at the top, so its files can still
    // be read.
    EXPECT_TRUE(SkinPackage::instance().read("preview.xml"));
}

}  // namespace
}  // namespace movira::toolkit
