#pragma once

#include "platform/window_handle.h"

#include <string>

namespace movira::host {

// Moves the pointer to a screen position and clicks the left button there, as a user would
// (XTest). False with the reason in error when the server has no XTest.
bool clickAt(platform::Point screenPosition, std::string& error);

}  // namespace movira::host
