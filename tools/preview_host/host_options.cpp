/*
 * Turns the host's command line into a HostOptions value, or into an error text at the first
 * argument that does not fit. parseHostOptions walks the arguments, handles the plain switches
 * itself and hands an option with a value to applyValue, which uses the small parsers above it.
 * timeLimitSeconds later works out from the finished options how long a run may last.
 */
#include "tools/preview_host/host_options.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

namespace movira::host {

namespace {

// The whole text must be the number: "12x", " 12" and "+12" are refused, as is a value too large
// for the type. from_chars ignores the locale, so the decimal sign is always a point.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text)
{
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<double> parseSeconds(std::string_view text)
{
    auto seconds = parseNumber<double>(text);
    // from_chars also reads "nan" and "inf". The test is written as a negated range because a NaN
    // fails both comparisons and so is refused along with the infinities.
    if (!seconds || !(*seconds >= 0 && *seconds < 1e6))
        return std::nullopt;
    return seconds;
}

OptionError badValue(std::string_view option, std::string_view value)
{
    return {"invalid value for " + std::string(option) + ": '" + std::string(value) + "'"};
}

std::optional<ScreenshotRequest> parseScreenshot(std::string_view text)
{
    ScreenshotRequest request;
    size_t at = text.rfind('@');
    if (at != std::string_view::npos) {
        auto seconds = parseSeconds(text.substr(at + 1));
        if (!seconds)
            return std::nullopt;
        request.seconds = *seconds;
        text = text.substr(0, at);
    }
    // Tested after the cut, so "@3", a time without a path, is refused as well.
    if (text.empty())
        return std::nullopt;
    request.path = text;
    return request;
}

std::optional<ClickRequest> parseClick(std::string_view text)
{
    size_t at = text.rfind('@');
    // Unlike a screenshot, a click has no default time, so the '@' is required.
    if (at == std::string_view::npos)
        return std::nullopt;
    auto seconds = parseSeconds(text.substr(at + 1));
    auto place = parsePlace(text.substr(0, at));
    if (!seconds || !place)
        return std::nullopt;
    return ClickRequest{*place, *seconds};
}

// Applies one option that takes a value; false when the value is not valid for it.
bool applyValue(HostOptions& options, std::string_view option, std::string_view value)
{
    if (option == "--player") {
        options.playerPath = value;
    } else if (option == "--make-test-media") {
        options.testMediaTool = value;
    } else if (option == "--declared-size") {
        // Any whole number that fits is taken, zero and negative ones included.
        options.declaredSize = parseNumber<std::int64_t>(value);
        return options.declaredSize.has_value();
    } else if (option == "--screenshot") {
        auto request = parseScreenshot(value);
        if (request)
            options.screenshots.push_back(*request);
        return request.has_value();
    } else if (option == "--click") {
        auto request = parseClick(value);
        if (request)
            options.clicks.push_back(*request);
        return request.has_value();
    } else if (option == "--close-after") {
        auto seconds = parseSeconds(value);
        // Stored as an ordinary click on the close button, which is also how timeLimitSeconds
        // learns that the run closes itself.
        if (seconds)
            options.clicks.push_back({PlaceRequest{Place::Close, 0, "close"}, *seconds});
        return seconds.has_value();
    } else if (option == "--timeout") {
        auto seconds = parseSeconds(value);
        // parseSeconds lets 0 through, but a time limit of 0 is refused here.
        if (!seconds || *seconds <= 0)
            return false;
        options.timeoutSeconds = *seconds;
    }
    // Reached by the two path options, for which an empty value is the only invalid one, and by a
    // valid time-out.
    return !value.empty();
}

// Must name the same options as applyValue. One missing here is reported as unknown; one missing
// there would be accepted with any non-empty value and have no effect.
bool takesValue(std::string_view option)
{
    for (std::string_view name : {"--player", "--make-test-media", "--declared-size", "--screenshot", "--click",
                                  "--close-after", "--timeout"}) {
        if (option == name)
            return true;
    }
    return false;
}

}  // namespace

// A repeated option with a single value overwrites the earlier one, while screenshots and clicks
// add up in the order given. Values must be separate arguments: "--player=PATH" is an unknown
// option.
std::variant<HostOptions, OptionError> parseHostOptions(const std::vector<std::string>& arguments)
{
    HostOptions options;
    bool filesOnly = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // After "--" each argument is a file name, so a file called "--help" can be given. A
        // single dash in front does not make an option: "-x" is taken as a file.
        if (filesOnly || !argument.starts_with("--")) {
            if (!options.mediaFile.empty())
                return OptionError{"only one media file can be previewed"};
            options.mediaFile = argument;
        } else if (argument == "--") {
            filesOnly = true;
        } else if (argument == "--help") {
            // Parsing goes on after --help, so a mistake later on the line still gives an error.
            options.showHelp = true;
        } else if (argument == "--audio-mode") {
            options.audioMode = true;
        } else if (argument == "--no-start") {
            options.sendStart = false;
        } else if (argument == "--xvfb") {
            options.privateXServer = true;
        } else if (argument == "--desktop") {
            options.desktop = true;
        } else if (takesValue(argument)) {
            if (i + 1 == arguments.size())
                return OptionError{std::string(argument) + " needs a value"};
            // The next argument is the value whatever it looks like: "--player --xvfb" sets the
            // path to "--xvfb". The increment keeps the loop from reading it again.
            std::string_view value = arguments[++i];
            if (!applyValue(options, argument, value))
                return badValue(argument, value);
        } else {
            return OptionError{"unknown option " + std::string(argument)};
        }
    }
    return options;
}

double timeLimitSeconds(const HostOptions& options, bool onUsersDisplay)
{
    // An explicit --timeout comes before everything else, --desktop included.
    if (options.timeoutSeconds)
        return *options.timeoutSeconds;
    bool closesItself = std::any_of(options.clicks.begin(), options.clicks.end(),
                                    [](const ClickRequest& click) { return click.place.place == Place::Close; });
    // Infinity stands for no limit, as no elapsed time reaches it. On the user's display a run
    // with --close-after 5 gets the default limit, and one without a close click may stay open.
    // --desktop lifts the limit even when a close click is planned.
    if (options.desktop || (onUsersDisplay && !closesItself))
        return std::numeric_limits<double>::infinity();
    return HostOptions::DefaultTimeoutSeconds;
}

// The defaults are written out in the text and not taken from the constants, so a change to
// DefaultTimeoutSeconds, the default paths or the screenshot delay has to be repeated here.
const char* hostUsage()
{
    return "usage: movira-preview-host [options] [FILE]\n"
           "Stands in for the host application: copies FILE (or a generated sample) to a temporary\n"
           "file, starts the player on it and prints the player's result.\n"
           "  --player PATH             the player (default: the installed one beside the host, else\n"
           "                            app/Movira.exe of this build tree)\n"
           "  --make-test-media PATH    the sample generator used without FILE\n"
           "                            (default: tools/test_media/make_test_media of this build tree)\n"
           "  --audio-mode              ask the player for the audio display mode\n"
           "  --no-start                never answer the player's ready message\n"
           "  --declared-size BYTES     the size declared to the player (default: the file's size)\n"
           "  --xvfb                    run on a private Xvfb (also when DISPLAY is unset)\n"
           "  --desktop                 as the desktop entry (\"Open with\") starts it: the host window\n"
           "                            minimised and out of the task list, no time-out, and recover\n"
           "                            copies FILE to \"NAME (recovered).EXT\" beside it\n"
           "  --screenshot PATH[@SEC]   save a PNG of the screen SEC seconds after the player is\n"
           "                            ready (default 1); repeatable\n"
           "  --click PLACE@SEC         click a place of the player's window SEC seconds after it is\n"
           "                            ready; repeatable\n"
           "  --close-after SEC         press the player's close button SEC seconds after it is ready\n"
           "  --timeout SEC             end the player and give up SEC seconds after starting it\n"
           "                            without a result (default: none on your own display unless\n"
           "                            the run presses close itself, else 60)\n"
           "Exit status: 0 when the player reported a result, 1 on a setup error, 2 when the player\n"
           "ended without a result, 3 on time-out, 4 when the player kept running after its result,\n"
           "5 when interrupted (SIGINT, SIGTERM, SIGHUP; the player is ended and the copy removed),\n"
           "6 when a newer preview took its place.\n"
           "One preview at a time: a host started while another host's preview is open on the same\n"
           "display asks that host to close it (as the window's close command does) and then starts.\n";
}

}  // namespace movira::host
