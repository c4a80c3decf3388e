#pragma once

#include <string>

namespace movira::host {

// Saves the whole screen as a PNG file; false with the reason in error when that failed.
bool saveScreenshot(const std::string& path, std::string& error);

}  // namespace movira::host
