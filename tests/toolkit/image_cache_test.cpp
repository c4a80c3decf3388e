/*
 * Checks how the double-resolution copy of a picture is named and when the cache serves it.
 */
#include "toolkit/image_cache.h"

#include "skin_fixture.h"

#include <gtest/gtest.h>

namespace movira::toolkit {
namespace {

TEST(ImageCache, DoubleResolutionCopyIsNamedBeforeTheExtension)
{
    EXPECT_EQ(doubleResolutionName("preview/closebtn-h.png"), "preview/closebtn-h@200.png");
    // The dot belongs to the folder name, not to an extension, so the suffix goes at the end.
    EXPECT_EQ(doubleResolutionName("a.b/c"), "a.b/c@200");
}

TEST(ImageCache, ScaleTwoTakesTheDoubleResolutionCopyAtTheSameLogicalSize)
{
    test::usePackageFile(MOVIRA_SKIN_ZIP);
    const LoadedImage* normal = ImageCache::instance().get("preview/rebroadcast.png", 1);
    const LoadedImage* sharp = ImageCache::instance().get("preview/rebroadcast.png", 2);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(normal->factor, 1);
    EXPECT_EQ(sharp->factor, 2);
    // Width is in logical pixels, so the sharper copy takes no more room in a layout.
    EXPECT_EQ(sharp->width, normal->width);
    EXPECT_EQ(normal->width, 45);
    EXPECT_EQ(ImageCache::instance().get("common/ver_line.png", 1), nullptr);
}

}  // namespace
}  // namespace movira::toolkit
