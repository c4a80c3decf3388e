// movira-media-info <file>: opens a media file the way the player does and prints what it found:
// the streams it chose with their codecs, the display mode and the duration.
#include "engine/core/cover_picture.h"
#include "engine/demux/input_opening.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace movira {
namespace {

// Parts below a millisecond are cut off, not rounded: 3,723,456,789 microseconds are 3723 whole
// seconds and give "1:02:03.456". Hours are not wrapped into days.
std::string clockText(int64_t microseconds)
{
    const int64_t seconds = microseconds / AV_TIME_BASE;
    char text[64];
    std::snprintf(text, sizeof text, "%" PRId64 ":%02d:%02d.%03d", seconds / 3600, static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60), static_cast<int>(microseconds / 1000 % 1000));
    return text;
}

// AV_NOPTS_VALUE means that the container gave no duration. Zero and negative values are sorted
// out here too, as clockText is not written for a negative time.
std::string durationText(const AVFormatContext& input)
{
    if (input.duration == AV_NOPTS_VALUE || input.duration <= 0)
        return "unknown";
    return clockText(input.duration);
}

std::string displayText(DisplayMode mode)
{
    switch (mode) {
    case DisplayMode::Pictures:
        return "pictures";
    case DisplayMode::Waveform:
        return "audio waveform";
    // Automatic, like a value outside the enumeration, leaves the switch for the last return.
    case DisplayMode::Automatic:
        break;
    }
    return "not chosen";
}

// Gives for example "#0 h264, 1920x1080" or "#1 aac, 48000 Hz, 2 channels". A subtitle stream gets
// just its number and codec name.
std::string streamText(const StreamDecoder& decoder, int index)
{
    // Both tests come before the stream is dereferenced below, so a kind of stream the file lacks
    // prints as "none".
    if (index < 0 || !decoder.stream)
        return "none";
    const AVCodecParameters& parameters = *decoder.stream->codecpar;
    std::string text = "#" + std::to_string(index) + " " + avcodec_get_name(parameters.codec_id);
    if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) {
        text += ", " + std::to_string(parameters.width) + "x" + std::to_string(parameters.height);
        if (isCoverPicture(decoder.stream))
            text += ", cover picture";
    } else if (parameters.codec_type == AVMEDIA_TYPE_AUDIO) {
        text += ", " + std::to_string(parameters.sample_rate) + " Hz, " +
                std::to_string(parameters.ch_layout.nb_channels) + " channels";
    }
    return text;
}

// Needs a state whose input was opened, as state.input is dereferenced without a test. The
// temporary strings behind the c_str() calls live until their printf has returned.
void printReport(const std::string& path, const PlaybackState& state)
{
    const AVFormatContext& input = *state.input;
    std::printf("file:      %s\n", path.c_str());
    // long_name may be null in FFmpeg's format descriptions, and printf must not get a null for
    // %s.
    std::printf("container: %s\n", input.iformat->long_name ? input.iformat->long_name : input.iformat->name);
    std::printf("duration:  %s\n", durationText(input).c_str());
    std::printf("video:     %s\n", streamText(state.video, state.videoStreamIndex).c_str());
    std::printf("audio:     %s\n", streamText(state.audio, state.audioStreamIndex).c_str());
    std::printf("subtitles: %s\n", streamText(state.subtitle, state.subtitleStreamIndex).c_str());
    std::printf("display:   %s (mode %d)\n", displayText(state.displayMode).c_str(),
                static_cast<int>(state.displayMode));
}

}  // namespace
}  // namespace movira

// Exit status 0 means the report was printed, 1 that the file could not be opened, 2 a wrong
// command line. Exactly one argument is taken, and it is always read as a file name, even when it
// begins with dashes.
int main(int argc, char** argv)
{
    using namespace movira;
    if (argc != 2) {
        std::fprintf(stderr, "usage: movira-media-info <media file>\n");
        return 2;
    }
    const std::string path = argv[1];
    std::unique_ptr<PlaybackState> state = PlaybackState::create();
    if (!state || openInput(*state, path, DisplayMode::Automatic) < 0) {
        std::fprintf(stderr, "movira-media-info: cannot open '%s' as audio or video\n", path.c_str());
        // Reached both when no state was created and when opening failed part of the way, so close
        // gets an empty pointer in the first case.
        PlaybackState::close(state);
        return 1;
    }
    printReport(path, *state);
    PlaybackState::close(state);
    return 0;
}
