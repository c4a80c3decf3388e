#include "toolkit/text_markup.h"

#include <gtest/gtest.h>

namespace movira::toolkit {
namespace {

TEST(TextMarkup, ConvertsTheSmallMarkupAndEscapesEverythingElse)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"plain & <text>", "plain &amp; "},
        {"<b>Name:</b> a.mp4", "<b>Name:</b> a.mp4"},
        {"{b}x{/b}", "<b>x</b>"},
        {"a<n>b", "a\nb"},
        {"<c #FF1372FF>blue</c>", "<span foreground=\"#1372FF\" alpha=\"65535\">blue</span>"},
        {"<u>u</u>", "<u>u</u>"},
        // Tags that would load something, and unknown ones, are dropped with their brackets.
        {"<i res/x.png>x<a http://x>y</a>", "xy"},
        // Unbalanced input still gives balanced output.
        {"<b>open", "<b>open</b>"},
        {"close</b>", "close"},
        {"1 < 2", "1 &lt; 2"},
        {"\"q\" 'q'", "&quot;q&quot; &#39;q&#39;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markupToPango(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace movira::toolkit
