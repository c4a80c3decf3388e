// Replays the fuzzers' seeds and the inputs that once made a fuzz target fail: each must pass
// through its target without a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_targets.h"

namespace movira::fuzz {
namespace {

using Target = int (*)(const std::uint8_t*, std::size_t);

struct KeptInput {
    std::string folder;  // the target's folder under regressions/
    std::filesystem::path path;
};

void PrintTo(const KeptInput& input, std::ostream* out)
{
    *out << input.folder << "/" << input.path.filename().string();
}

Target targetOf(const std::string& folder)
{
    if (folder == "launch_parameters")
        return launchParameters;
    if (folder == "layout_builder")
        return layoutBuilder;
    if (folder == "lost_index")
        return lostIndexScan;
    return folder == "media" ? mediaDecoding : nullptr;
}

// The seeds must exist; the kept failures only once a target has failed.
std::vector<KeptInput> keptInputs()
{
    std::vector<KeptInput> inputs;
    for (const char* root : {MOVIRA_FUZZ_SEEDS, MOVIRA_FUZZ_REGRESSIONS}) {
        std::error_code error;
        for (const auto& folder : std::filesystem::directory_iterator(root, error))
            for (const auto& file : std::filesystem::directory_iterator(folder.path(), error))
                inputs.push_back({folder.path().filename().string(), file.path()});
    }
    std::sort(inputs.begin(), inputs.end(), [](const KeptInput& a, const KeptInput& b) { return a.path < b.path; });
    return inputs;
}

class FuzzRegression : public ::testing::TestWithParam<KeptInput> {};

TEST_P(FuzzRegression, PassesThroughItsTarget)
{
    const Target target = targetOf(GetParam().folder);
    ASSERT_NE(target, nullptr) << "no fuzz target named " << GetParam().folder;
    std::ifstream in(GetParam().path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
}

// A replay that finds nothing passes whatever the targets do: a moved or misnamed folder must fail.
TEST(FuzzReplay, FindsTheSeeds)
{
    EXPECT_TRUE(std::filesystem::is_directory(MOVIRA_FUZZ_SEEDS)) << MOVIRA_FUZZ_SEEDS;
    EXPECT_FALSE(keptInputs().empty()) << "no input to replay";
}

INSTANTIATE_TEST_SUITE_P(KeptInputs, FuzzRegression, ::testing::ValuesIn(keptInputs()),
                         [](const ::testing::TestParamInfo<KeptInput>& param) {
                             std::string name = param.param.folder + "_" + param.param.path.filename().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

}  // namespace
}  // namespace movira::fuzz
