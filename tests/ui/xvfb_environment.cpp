/*
 * Registers the Xvfb environment with GoogleTest during static initialisation, before tests run.
 */
#include "tests/support/xvfb_environment.h"

namespace {
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new movira::test::XvfbEnvironment);
}
