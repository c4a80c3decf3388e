/*
 * Pins how attribute text turns into colours, edges, sizes, integers and name/value lists, by
 * passing literal strings to each parser and comparing what comes back.
 */
#include "toolkit/attribute_values.h"

#include <gtest/gtest.h>

namespace movira::toolkit {
namespace {

TEST(AttributeValues, ColoursTakeAlphaFirstAndRejectMalformedText)
{
    struct Case {
        const char* text;
        Color expected;
    };
    // Six digits get alpha FF, so #1372FF becomes 0xFF1372FF. Five or nine digits, a non-hex digit
    // or a missing # give 0, the same value as fully transparent black.
    const Case cases[] = {
        {"#CC000000", 0xCC000000},
        {"#fff1f1f9", 0xFFF1F1F9},
        {"#1372FF", 0xFF1372FF},
        {"", 0},
        {"red", 0},
        {"#12345", 0},
        {"#GG000000", 0},
        {"#FF0000001", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseColor(c.text), c.expected) << c.text;
}

TEST(AttributeValues, EdgesAndSizesFillMissingNumbersWithZero)
{
    EXPECT_EQ(parseEdges("10,10,10,0"), (Edges{10, 10, 10, 0}));
    EXPECT_EQ(parseEdges("0,0,0,48"), (Edges{0, 0, 0, 48}));
    EXPECT_EQ(parseEdges("5"), (Edges{5, 0, 0, 0}));
    EXPECT_EQ(parseSize("681,547").width, 681);
    EXPECT_EQ(parseSize("681,547").height, 547);
    // The second argument is what comes back when the text holds no number.
    EXPECT_EQ(parseInt("x", -1), -1);
}

TEST(AttributeValues, AttributeListsKeepQuotedValuesWithOtherQuotesInside)
{
    // Only a double quote ends a value, so the single quotes stay in it.
    auto list = parseAttributeList(R"(width="10" thumbnormalimage="file='a.png' source='0,60,8,100'" empty="")");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].first, "width");
    EXPECT_EQ(list[0].second, "10");
    EXPECT_EQ(list[1].second, "file='a.png' source='0,60,8,100'");
    EXPECT_EQ(list[2].first, "empty");
    EXPECT_EQ(list[2].second, "");
}

TEST(AttributeValues, UnterminatedAttributeListStopsAtTheBrokenItem)
{
    // The quote that should close b is missing, so b is dropped and a, already read, is kept.
    auto list = parseAttributeList(R"(a="1" b="2)");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].second, "1");
}

}  // namespace
}  // namespace movira::toolkit
