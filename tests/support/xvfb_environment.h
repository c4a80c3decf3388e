#pragma once

#include <gtest/gtest.h>

#include "tests/support/xvfb.h"
#include "tools/x_server/test_window_manager.h"

namespace movira::test {

// One private X server for a whole test program (CTest runs each case as its own process), with
// the window manager the run asks for (tools/x_server/test_window_manager.h) on it.
// Register it from a source file of the program itself (a static library would drop an
// unreferenced registration):
//   [[maybe_unused]] const auto* const environment =
//       ::testing::AddGlobalTestEnvironment(new movira::test::XvfbEnvironment);
// The server is a static made before the platform layer's first connection, so it outlives that
// connection, which closes at process exit: a server ended earlier would make Xlib end the process.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(server().running()) << server().error();
        static TestWindowManager manager;
        ASSERT_TRUE(manager.ready()) << manager.error();
    }

    static Xvfb& server()
    {
        static Xvfb instance;
        return instance;
    }
};

}  // namespace movira::test
