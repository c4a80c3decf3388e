/*
 * Paints whole layouts into an in-memory cairo image and checks single pixels or counts the pixels
 * that differ from a background. A test builds a layout, passes it to render, which attaches a
 * font host, selects the tab pages, sets the size and paints, and then uses the control rectangles
 * to decide where to look. The rectangles are valid only after render, because that is where the
 * root gets its size.
 */
#include "toolkit/layout_builder.h"

#include "skin_fixture.h"
#include "toolkit/control_host.h"
#include "toolkit/resource_table.h"
#include "toolkit/tab_layout.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace movira::toolkit {
namespace {

// Gives controls their fonts and ignores requests to repaint or lay out again, since each test
// paints just once. The table must be set before a font is asked for.
struct FontsOnlyHost : ControlHost {
    const ResourceTable* table = nullptr;
    void invalidate() override {}
    void relayout() override {}
    const FontSpec& font(int id) const override
    {
        static const FontSpec fallback;
        const FontSpec* f = table->font(id);
        // An unknown id falls back to the table's default font, then to a default-made FontSpec.
        // That one is static because a reference to it is returned.
        return f ? *f : table->defaultFont() ? *table->defaultFont() : fallback;
    }
};

// Owns the painted surface and destroys it at the end of the test. render returns it as a fresh
// value, so no copy is made and the surface is released once.
struct Rendered {
    cairo_surface_t* surface;
    ~Rendered() { cairo_surface_destroy(surface); }
    Color at(int x, int y) const
    {
        // Cairo may hold back drawing, so it is flushed before the memory is read directly.
        cairo_surface_flush(surface);
        // The stride is in bytes and may exceed width * 4, so the row is found in bytes before the
        // cast to 32-bit pixels.
        auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }
    // Pixels in the area that differ from `background`: text or pictures were drawn there.
    int countOther(const Rect& area, Color background) const
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += at(x, y) != background;
        return count;
    }
};

Rendered render(Layout& layout, int filePage, int view = 0)
{
    // The controls keep a pointer to the host after this function returns, so it is static. Its
    // table points into the caller's layout and is replaced at each call.
    static FontsOnlyHost host;
    host.table = &layout.resources;
    layout.root->setHost(&host);
    // A layout without this tab control skips the step.
    if (auto* tabs = dynamic_cast<TabLayout*>(layout.root->findControl("fileTab")))
        tabs->selectItem(filePage);
    if (auto* tabs = dynamic_cast<TabLayout*>(layout.root->findControl("pageTab")))
        tabs->selectItem(view);
    Size size = layout.settings.size;
    layout.root->setRect({0, 0, size.width, size.height});
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
    cairo_t* cr = cairo_create(surface);
    layout.root->paint(cr, {0, 0, size.width, size.height}, 1);
    cairo_destroy(cr);
    return {surface};
}

TEST(Render, MediaPageDrawsTheBlackAreaTheBarAndTheTimeText)
{
    test::usePackageFile(MOVIRA_SKIN_ZIP);
    auto layout = LayoutBuilder().build("preview.xml");
    ASSERT_TRUE(layout);
    Rendered image = render(*layout, 4);
    Rect media = layout->root->findControl("medioLayout")->rect();
    Rect bar = layout->root->findControl("medioSetHor")->rect();
    EXPECT_EQ(image.at(media.left + 5, media.top + 5), 0xFF000000u);
    EXPECT_EQ(image.at(bar.left + 2, bar.top + 2), 0xFFDCDCDCu);
    Rect time = layout->root->findControl("timeLab")->rect();
    EXPECT_GT(image.countOther(time, 0xFFDCDCDC), 50);
}

TEST(Render, SeparatorWhosePictureThePackageLacksDrawsNothing)
{
    test::usePackageFile(MOVIRA_SKIN_ZIP);
    // The test means something only while the package lacks this picture.
    ASSERT_FALSE(SkinPackage::instance().read("common/ver_line.png"));
    auto layout = LayoutBuilder().build("preview.xml");
    ASSERT_TRUE(layout);
    layout->root->findControl("OffsetLabel")->setText("00000000\n00000010");
    Rendered image = render(*layout, 0, 1);
    const Control& separator = *layout->root->findControl("OffsetLabel")->parent()->children()[1];
    ASSERT_EQ(separator.rect().width(), 1);
    // An empty rectangle would also count 0 differing pixels, so the separator must have a real
    // area first.
    ASSERT_GT(separator.rect().height(), 0);
    EXPECT_EQ(image.countOther(separator.rect(), 0xFFFFFFFF), 0);
}

TEST(Render, TranslucentOverlayKeepsItsAlphaAndDrawsTheWhiteLabel)
{
    test::usePackageFile(MOVIRA_SKIN_ZIP);
    auto layout = LayoutBuilder().build("preview/MedioEndShadeWnd.xml");
    ASSERT_TRUE(layout);
    Rendered image = render(*layout, 0);
    // ARGB32 stores colours multiplied by alpha; black stays 0, so the pixel equals the layout's
    // own 0xCC000000.
    EXPECT_EQ(image.at(5, 5), 0xCC000000u);
    // The label sits under the 136-pixel spacer and the 45-pixel button.
    EXPECT_GT(image.countOther({200, 181, 461, 208}, 0xCC000000u), 50);
}

}  // namespace
}  // namespace movira::toolkit
