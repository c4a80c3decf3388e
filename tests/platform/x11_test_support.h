#pragma once

#include <gtest/gtest.h>

#include "tests/support/xvfb_environment.h"

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace movira::test {

struct DisplayCloser {
    void operator()(Display* connection) const { XCloseDisplay(connection); }
};

// A connection that stands for another client of the server: the windows it makes are foreign
// to the platform layer, and it receives what is sent to them.
class ForeignClient {
public:
    ForeignClient() : connection_(XOpenDisplay(nullptr)) {}
    Display* get() const { return connection_.get(); }

    Window createWindow(const std::string& className = "", const std::string& title = "", bool map = false);

    // The next event matching the predicate within the time-out.
    std::optional<XEvent> waitFor(const std::function<bool(const XEvent&)>& matches,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    std::unique_ptr<Display, DisplayCloser> connection_;
};

}  // namespace movira::test
