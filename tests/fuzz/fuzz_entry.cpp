// libFuzzer's entry point for the target named by MOVIRA_FUZZ_TARGET (see CMakeLists.txt).
#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return movira::fuzz::MOVIRA_FUZZ_TARGET(data, size);
}
