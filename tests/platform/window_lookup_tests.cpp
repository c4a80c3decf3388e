/*
 * Tests finding a top-level window by class and title, or by class and role, with windows made on
 * a separate client connection. The cases vary one property of the window while the lookup asks
 * for the same pair, so near matches must give NoWindow. Since the lookup searches the whole
 * display, a real window with the same class and title would disturb the results. Changes made
 * directly through Xlib are synchronised before the lookup, which works on another connection.
 */
#include <gtest/gtest.h>

#include "platform/window_lookup.h"
#include "tests/platform/x11_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

using namespace movira::platform;
using movira::test::ForeignClient;

namespace {

const std::string HostClass = "Vestorin";
const std::string HostTitle = "Vestorin数据恢复软件";

struct LookupCase {
    const char* what;
    std::string className;
    std::string title;
    bool found;
};

void PrintTo(const LookupCase& lookupCase, std::ostream* out)
{
    *out << lookupCase.what;
}

class WindowLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(WindowLookup, FindsOnlyExactClassAndTitle)
{
    ForeignClient client;
    ASSERT_TRUE(client.get());
    // Present in every case with the right title and a class that is one letter too long, so a
    // comparison by prefix would be caught even where the real window exists.
    Window decoy = client.createWindow(HostClass + "X", HostTitle);
    // The case describes the window, not the question: the lookup below stays the same throughout.
    Window window = client.createWindow(GetParam().className, GetParam().title);
    WindowHandle found = findTopLevelWindow(HostClass, HostTitle);
    EXPECT_EQ(found, GetParam().found ? window : NoWindow);
    EXPECT_NE(found, decoy);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowLookup,
                         ::testing::Values(LookupCase{"exact", HostClass, HostTitle, true},
                                           LookupCase{"other title", HostClass, "Vestorin", false},
                                           LookupCase{"title with a trailing blank", HostClass, HostTitle + " ", false},
                                           LookupCase{"other class", "vestorin", HostTitle, false},
                                           LookupCase{"class as prefix", "Vestori", HostTitle, false}),
                         [](const auto& testCase) {
                             // Test names may hold only letters, digits and underscores, so "other
                             // title" becomes "other_title".
                             std::string name = testCase.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(WindowLookupTitle, FallsBackToLegacyName)
{
    ForeignClient client;
    Window window = client.createWindow("XMLWnd");
    // XStoreName sets only the old WM_NAME property.
    XStoreName(client.get(), window, "MOVIRA_");
    XSync(client.get(), False);
    EXPECT_EQ(findTopLevelWindow("XMLWnd", "MOVIRA_"), window);
}

TEST(WindowLookupTitle, VanishedWindowIsNotFound)
{
    ForeignClient client;
    Window window = client.createWindow(HostClass, HostTitle);
    // Shows that the window could be found, so the later NoWindow is due to its destruction.
    ASSERT_EQ(findTopLevelWindow(HostClass, HostTitle), window);
    XDestroyWindow(client.get(), window);
    XSync(client.get(), False);
    EXPECT_EQ(findTopLevelWindow(HostClass, HostTitle), NoWindow);
}

}  // namespace

namespace {

// A window whose title names a file is still found by its role, and only by the whole role.
TEST(WindowLookupRole, FindsTheRoleWhateverTheTitle)
{
    ForeignClient client;
    // Carries the wanted text as its title but is given no role, so a lookup that mixed up the two
    // would return it.
    Window titled = client.createWindow("XMLWnd", "MOVIRA_");
    Window window = client.createWindow("XMLWnd", "holiday.mp4 [0.7KB]");
    const std::string role = "MOVIRA_";
    XChangeProperty(client.get(), window, XInternAtom(client.get(), "WM_WINDOW_ROLE", False), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(role.data()), int(role.size()));
    XSync(client.get(), False);
    EXPECT_EQ(findTopLevelWindowByRole("XMLWnd", "MOVIRA_"), window);
    EXPECT_NE(findTopLevelWindowByRole("XMLWnd", "MOVIRA_"), titled);
    // Part of a role is no match, and below, the right role under another class is none either.
    EXPECT_EQ(findTopLevelWindowByRole("XMLWnd", "MOVIRA"), NoWindow);
    EXPECT_EQ(findTopLevelWindowByRole("Vestorin", "MOVIRA_"), NoWindow);
}

}  // namespace
