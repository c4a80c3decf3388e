#pragma once

#include "tools/preview_host/named_places.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace movira::host {

// Timed actions count their seconds from the moment the player announces itself.
struct ScreenshotRequest {
    std::string path;
    double seconds = DefaultScreenshotSeconds;

    static constexpr double DefaultScreenshotSeconds = 1.0;
};

struct ClickRequest {
    PlaceRequest place;
    double seconds = 0;
};

struct HostOptions {
    std::string mediaFile;      // empty: a generated sample
    std::string playerPath;     // empty: Movira.exe in the build tree beside the host
    std::string testMediaTool;  // empty: make_test_media in the build tree beside the host
    bool audioMode = false;
    bool sendStart = true;
    std::optional<std::int64_t> declaredSize;
    bool privateXServer = false;
    // Started by the desktop entry ("Open with"): the host window keeps out of the way, the preview
    // lasts as long as the user wants, and recovering copies the file beside itself.
    bool desktop = false;
    std::vector<ScreenshotRequest> screenshots;
    std::vector<ClickRequest> clicks;
    std::optional<double> timeoutSeconds;  // as given; see timeLimitSeconds
    bool showHelp = false;

    static constexpr double DefaultTimeoutSeconds = 60;
};

// How long the host waits for the player's result. A time given wins. Otherwise a preview that a
// person can see on their own display (the desktop entry's, or any run on DISPLAY that does not
// press close itself) lasts as long as they keep it open; a headless or scripted run has the
// default limit, so that a player that never reports cannot keep it going.
double timeLimitSeconds(const HostOptions& options, bool onUsersDisplay);

struct OptionError {
    std::string message;
};

std::variant<HostOptions, OptionError> parseHostOptions(const std::vector<std::string>& arguments);

const char* hostUsage();

}  // namespace movira::host
