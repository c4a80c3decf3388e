#include "tools/preview_host/named_places.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace movira::host {

namespace {

// preview.xml: a 681-pixel-wide window; caption band 48 high, tab bar 47 high, pages below.
constexpr int WindowWidth = 681;
constexpr int CaptionHeight = 48;
constexpr int TabBarHeight = 47;
constexpr int PageTop = CaptionHeight + TabBarHeight;
constexpr int WindowHeight = 547;

// Caption: the close button is 30 square with a right margin of 12, centred vertically.
constexpr int CloseSize = 30;
constexpr int CloseRightMargin = 12;

// Tab bar: inset 20, options 96 wide, 8 apart, in the order preview, information, data.
constexpr int TabInset = 20;
constexpr int TabWidth = 96;
constexpr int TabGap = 8;

// Media page: medioLayout with margins 10, 10, 10, 0 above the 80-high recover strip; in it the
// black area and, at its bottom, the 28-high control bar (inset 10, children 10 apart).
constexpr int MediaMargin = 10;
constexpr int RecoverStripHeight = 80;
constexpr int ControlBarHeight = 28;
constexpr int ControlBarInset = 10;
constexpr int ControlBarGap = 10;
constexpr int SliderThumbWidth = 4;
constexpr int MediaBottom = WindowHeight - RecoverStripHeight;
constexpr int ControlBarTop = MediaBottom - ControlBarHeight;

// The control bar's children left to right; 0 is the seek slider, which takes the free width.
enum BarChild { PlayPauseChild, BackChild, SeekChild, ForwardChild, TimeChild, SpeakerChild, VolumeChild };
constexpr std::array<int, 7> BarChildWidths{18, 11, 0, 11, 116, 12, 70};

// The failed and too-large pages stack, centred: 50 spacer, 118 picture, 20 + 36 label,
// 8 + 24 label, on the failed page one more 24-high label, then the 40-high recover button
// 24 below.
constexpr int TooLargeButtonTop = PageTop + 50 + 118 + 20 + 36 + 8 + 24 + 24;
constexpr int FailedButtonTop = TooLargeButtonTop + 24;
constexpr int RecoverButtonHeight = 40;

// The end-of-playback overlay covers the video area and the bar; its 45-high replay button sits
// 136 below its top, centred.
constexpr int ReplayTop = 136;
constexpr int ReplaySize = 45;

struct Span {
    int left;
    int width;
};

Span barChild(BarChild which)
{
    int fixed = 0;
    for (int width : BarChildWidths)
        fixed += width;
    int inner = WindowWidth - 2 * MediaMargin - 2 * ControlBarInset;
    int seekWidth = inner - fixed - ControlBarGap * int(BarChildWidths.size() - 1);
    int left = MediaMargin + ControlBarInset;
    for (int i = 0; i < which; ++i)
        left += (i == SeekChild ? seekWidth : BarChildWidths[i]) + ControlBarGap;
    return {left, which == SeekChild ? seekWidth : BarChildWidths[which]};
}

platform::Point barCentre(BarChild which)
{
    Span span = barChild(which);
    return {span.left + span.width / 2, ControlBarTop + ControlBarHeight / 2};
}

// A slider maps its value onto the travel of the thumb's centre.
platform::Point sliderAt(BarChild which, double fraction)
{
    Span span = barChild(which);
    int travel = span.width - SliderThumbWidth;
    int x = span.left + SliderThumbWidth / 2 + int(std::lround(fraction * travel));
    return {x, ControlBarTop + ControlBarHeight / 2};
}

platform::Point tabCentre(int index)
{
    return {TabInset + index * (TabWidth + TabGap) + TabWidth / 2, CaptionHeight + TabBarHeight / 2};
}

constexpr std::array<std::pair<std::string_view, Place>, 12> PlainPlaces{{
    {"close", Place::Close},
    {"recover", Place::Recover},
    {"recover-failed", Place::RecoverFailed},
    {"recover-too-large", Place::RecoverTooLarge},
    {"play-pause", Place::PlayPause},
    {"back", Place::Back},
    {"forward", Place::Forward},
    {"speaker", Place::Speaker},
    {"replay", Place::Replay},
    {"tab-preview", Place::TabPreview},
    {"tab-info", Place::TabInfo},
    {"tab-data", Place::TabData},
}};

std::optional<double> parseFraction(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0 && value <= 1))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<PlaceRequest> parsePlace(std::string_view text)
{
    for (auto [name, place] : PlainPlaces) {
        if (text == name)
            return PlaceRequest{place, 0, std::string(text)};
    }
    for (auto [prefix, place] :
         {std::pair{std::string_view("seek@"), Place::Seek}, std::pair{std::string_view("volume@"), Place::Volume}}) {
        if (text.starts_with(prefix)) {
            if (auto fraction = parseFraction(text.substr(prefix.size())))
                return PlaceRequest{place, *fraction, std::string(text)};
        }
    }
    return std::nullopt;
}

platform::Point placePosition(const PlaceRequest& request)
{
    switch (request.place) {
    case Place::Close:
        return {WindowWidth - CloseRightMargin - CloseSize / 2, CaptionHeight / 2};
    case Place::Recover:
        return {WindowWidth / 2, MediaBottom + RecoverStripHeight / 2};
    case Place::RecoverFailed:
        return {WindowWidth / 2, FailedButtonTop + RecoverButtonHeight / 2};
    case Place::RecoverTooLarge:
        return {WindowWidth / 2, TooLargeButtonTop + RecoverButtonHeight / 2};
    case Place::PlayPause:
        return barCentre(PlayPauseChild);
    case Place::Back:
        return barCentre(BackChild);
    case Place::Forward:
        return barCentre(ForwardChild);
    case Place::Speaker:
        return barCentre(SpeakerChild);
    case Place::Replay:
        return {WindowWidth / 2, PageTop + MediaMargin + ReplayTop + ReplaySize / 2};
    case Place::TabPreview:
        return tabCentre(0);
    case Place::TabInfo:
        return tabCentre(1);
    case Place::TabData:
        return tabCentre(2);
    case Place::Seek:
        return sliderAt(SeekChild, request.fraction);
    case Place::Volume:
        return sliderAt(VolumeChild, request.fraction);
    }
    return {};
}

const char* placeNames()
{
    return "close, recover, recover-failed, recover-too-large, play-pause, back, forward, speaker, replay,\n"
           "  tab-preview, "
           "tab-info, tab-data, seek@FRACTION, volume@FRACTION";
}

}  // namespace movira::host
