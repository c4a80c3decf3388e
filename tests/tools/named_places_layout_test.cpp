// The host's named places checked against the skin's own layouts, built and laid out by the
// toolkit: each place must hit the control it is named after.
#include "tools/preview_host/named_places.h"

#include "toolkit/layout_builder.h"
#include "toolkit/skin_package.h"
#include "toolkit/tab_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace movira::host {
namespace {

using toolkit::Control;
using toolkit::Layout;
using toolkit::TabLayout;

toolkit::Layout buildLaidOut(const char* path)
{
    static const std::string package = [] {
        std::ifstream in(MOVIRA_SKIN_ZIP, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    toolkit::SkinPackage::instance().useArchive(package.data(), package.size());
    auto layout = toolkit::LayoutBuilder().build(path);
    EXPECT_TRUE(layout) << path;
    if (!layout)
        return {};
    const toolkit::Size size = layout->settings.size;
    layout->root->setRect({0, 0, size.width, size.height});
    return std::move(*layout);
}

// Without a window the layout does not follow a page change by itself: lay it out again.
void showFilePage(Layout& layout, int page)
{
    dynamic_cast<TabLayout&>(*layout.root->findControl("fileTab")).selectItem(page);
    layout.root->setRect(layout.root->rect());
}

std::string nameAt(Control& root, platform::Point at)
{
    Control* hit = root.controlAt(at);
    return hit ? hit->name() : "";
}

TEST(NamedPlacesLayoutTest, EachPlaceHitsItsControlInThePreviewWindow)
{
    Layout layout = buildLaidOut("preview.xml");
    ASSERT_TRUE(layout.root);
    ASSERT_NE(dynamic_cast<TabLayout*>(layout.root->findControl("fileTab")), nullptr);
    struct Case {
        const char* place;
        int filePage;  // the page of fileTab shown when the place is clicked
        const char* control;
    };
    const Case cases[]{
        {"close", 0, "closebtn"},
        {"tab-preview", 0, "PreviewBtn"},
        {"tab-info", 0, "FileInfoBtn"},
        {"tab-data", 0, "DataHeadBtn"},
        {"play-pause", 4, "playPauseOpt"},
        {"back", 4, "speedDown"},
        {"forward", 4, "speedUp"},
        {"speaker", 4, "audioOnOff"},
        {"seek@0", 4, "playSeek"},
        {"seek@0.5", 4, "playSeek"},
        {"seek@1", 4, "playSeek"},
        {"volume@0", 4, "audioSlid"},
        {"volume@1", 4, "audioSlid"},
        {"recover", 4, "recoverBtn"},
        {"recover-failed", 5, "recoverBtn"},
        {"recover-too-large", 7, "recoverBtn"},
    };
    for (const Case& c : cases) {
        showFilePage(layout, c.filePage);
        EXPECT_EQ(nameAt(*layout.root, placePosition(*parsePlace(c.place))), c.control)
            << c.place << " on page " << c.filePage;
    }
}

TEST(NamedPlacesLayoutTest, SliderEndsAreTheThumbCentresAtTheRangeEnds)
{
    Layout layout = buildLaidOut("preview.xml");
    ASSERT_TRUE(layout.root);
    showFilePage(layout, 4);
    for (const char* slider : {"playSeek", "audioSlid"}) {
        const platform::Rect& rect = layout.root->findControl(slider)->rect();
        std::string prefix = slider == std::string("playSeek") ? "seek@" : "volume@";
        // The thumbs are 4 wide: their centres travel from 2 in from one end to 2 in from the other.
        EXPECT_EQ(placePosition(*parsePlace(prefix + "0")).x, rect.left + 2) << slider;
        EXPECT_EQ(placePosition(*parsePlace(prefix + "1")).x, rect.right - 2) << slider;
    }
}

TEST(NamedPlacesLayoutTest, ReplayHitsTheOverlayButton)
{
    Layout main = buildLaidOut("preview.xml");
    ASSERT_TRUE(main.root);
    showFilePage(main, 4);
    // The overlay covers the media area and the control bar below it.
    const platform::Rect media = main.root->findControl("medioLayout")->rect();
    Layout overlay = buildLaidOut("preview/MedioEndShadeWnd.xml");
    ASSERT_TRUE(overlay.root);
    overlay.root->setRect({0, 0, media.width(), media.height()});
    platform::Point replay = placePosition(*parsePlace("replay"));
    EXPECT_EQ(nameAt(*overlay.root, {replay.x - media.left, replay.y - media.top}), "rebroadBtn");
}

}  // namespace
}  // namespace movira::host
