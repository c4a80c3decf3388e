/*
 * Checks that a file linked into the test program is found by its type and number, with the same
 * bytes as on disk.
 */
#include <gtest/gtest.h>

#include "platform/executable_resources.h"

#include <fstream>
#include <iterator>
#include <vector>

using namespace movira::platform;

namespace {

TEST(ExecutableResources, LinkedInFileIsFoundByTypeAndId)
{
    std::ifstream file(MOVIRA_RESOURCE_SAMPLE, std::ios::binary);
    std::vector<std::uint8_t> expected{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // An unreadable sample would otherwise equal the empty result of a failed lookup.
    ASSERT_FALSE(expected.empty());

    auto bytes = findExecutableResource("TESTRES", 132);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST(ExecutableResources, UnknownTypeOrIdIsEmpty)
{
    // Each lookup changes one part of the existing key: number, type, then letter case.
    EXPECT_TRUE(findExecutableResource("TESTRES", 133).empty());
    EXPECT_TRUE(findExecutableResource("ZIPRES", 132).empty());
    EXPECT_TRUE(findExecutableResource("testres", 132).empty());
}

}  // namespace
