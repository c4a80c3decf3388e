#pragma once

#include "platform/window_handle.h"

#include <optional>
#include <string>
#include <string_view>

// The places of the player's preview window that the host can click, by name. Positions are
// relative to the preview window's top-left corner and follow the laid-out preview.xml.
namespace movira::host {

enum class Place {
    Close,            // "close": the caption's close button
    Recover,          // "recover": the recover button under the media page
    RecoverFailed,    // "recover-failed": the recover button of the cannot-be-previewed page
    RecoverTooLarge,  // "recover-too-large": the recover button of the too-large page
    PlayPause,        // "play-pause"
    Back,             // "back": 30 seconds back
    Forward,          // "forward": 30 seconds forward
    Speaker,          // "speaker": mutes and unmutes
    Replay,           // "replay": the end-of-playback overlay's button
    TabPreview,       // "tab-preview"
    TabInfo,          // "tab-info"
    TabData,          // "tab-data"
    Seek,             // "seek@FRACTION": the seek slider at a fraction of its travel
    Volume,           // "volume@FRACTION": the volume slider at a fraction of its travel
};

struct PlaceRequest {
    Place place = Place::Close;
    double fraction = 0;  // for the sliders, 0..1
    std::string name;     // as given, for the event log
};

// Nothing when the name is unknown or a slider's fraction is missing or outside 0..1.
std::optional<PlaceRequest> parsePlace(std::string_view text);

platform::Point placePosition(const PlaceRequest& request);

// The names, for the usage text.
const char* placeNames();

}  // namespace movira::host
