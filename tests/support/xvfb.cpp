/*
 * Saves DISPLAY when the object is made; if the server still runs at the end, puts it back, or
 * unsets it when there was none.
 */
#include "tests/support/xvfb.h"

#include <cstdlib>

namespace movira::test {

namespace {

std::optional<std::string> currentDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display ? std::optional<std::string>(display) : std::nullopt;
}

}  // namespace

Xvfb::Xvfb() : previousDisplay_(currentDisplay()) {}

Xvfb::~Xvfb()
{
    if (!running())
        return;
    if (previousDisplay_)
        setenv("DISPLAY", previousDisplay_->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace movira::test
