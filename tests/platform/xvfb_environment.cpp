/*
 * Registers the XvfbEnvironment during static initialisation, before tests run; GoogleTest then
 * owns it.
 */
#include <gtest/gtest.h>

#include "tests/platform/x11_test_support.h"

namespace {
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new movira::test::XvfbEnvironment);
}
