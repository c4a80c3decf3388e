#pragma once

#include <chrono>

namespace movira::test {

// Turns a test that hangs into a failure that says where it hangs. A test runner's time-out kills
// a hung test without a word; a watch with a shorter limit lists the test's processes (this one
// and its descendants: the player, the window manager, the X server) with the state and the kernel
// wait channel of every thread, under a "hang report" heading, and then aborts the program.
// Adds the watch to the program's test listeners; for a static initialiser:
//   [[maybe_unused]] const bool watched = movira::test::installHangWatch(std::chrono::seconds(100));
bool installHangWatch(std::chrono::seconds limit);

}  // namespace movira::test
