/*
 * Decides from the container's headers alone whether probing can be skipped, and derives the
 * file's timing from its streams. headersStateStreams only reads the input, while
 * takeTimingsFromStreams writes its start_time and, where needed, its duration. Both pass over
 * streams that are not video, audio or subtitle, so a data stream without a start neither forces
 * probing nor moves the start.
 */
#include "engine/demux/stated_streams.h"

#include <algorithm>
#include <array>

namespace movira {
namespace {

bool isPlayedKind(AVMediaType type)
{
    return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_SUBTITLE;
}

// AAC can carry spectral band replication and parametric stereo that its header need not announce:
// the decoder then gives twice the stated rate (a stated 24 kHz or less) or two channels for one.
// Probing learns what the decoder gives, which the sound device is opened for.
bool mayHideItsOutput(const AVCodecParameters& parameters)
{
    // Stereo at 48 kHz passes; mono at 44.1 kHz or stereo at 22.05 kHz does not.
    return parameters.codec_id == AV_CODEC_ID_AAC &&
           (parameters.sample_rate <= 24000 || parameters.ch_layout.nb_channels == 1);
}

bool streamIsStated(const AVStream& stream)
{
    const AVCodecParameters& parameters = *stream.codecpar;
    if (parameters.codec_id == AV_CODEC_ID_NONE || stream.start_time == AV_NOPTS_VALUE)
        return false;
    switch (parameters.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        return parameters.width > 0 && parameters.height > 0;
    case AVMEDIA_TYPE_AUDIO:
        return parameters.sample_rate > 0 && parameters.ch_layout.nb_channels > 0 && !mayHideItsOutput(parameters);
    // Subtitles need no more than the codec and start checked above.
    default:
        return true;
    }
}

}  // namespace

bool headersStateStreams(const AVFormatContext& input)
{
    if ((input.ctx_flags & AVFMTCTX_NOHEADER) || input.duration == AV_NOPTS_VALUE || input.duration <= 0)
        return false;
    std::array<int, AVMEDIA_TYPE_NB> streamsOfKind{};
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        const AVMediaType type = stream.codecpar->codec_type;
        if (!isPlayedKind(type))
            continue;
        if (++streamsOfKind[type] > 1 || !streamIsStated(stream))
            return false;
    }
    // Subtitles alone do not count as something to play.
    return streamsOfKind[AVMEDIA_TYPE_VIDEO] + streamsOfKind[AVMEDIA_TYPE_AUDIO] > 0;
}

void takeTimingsFromStreams(AVFormatContext& input)
{
    int64_t start = AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        if (!isPlayedKind(stream.codecpar->codec_type) || stream.start_time == AV_NOPTS_VALUE)
            continue;
        const int64_t first = av_rescale_q(stream.start_time, stream.time_base, AV_TIME_BASE_Q);
        start = start == AV_NOPTS_VALUE ? first : std::min(start, first);
        // AV_NOPTS_VALUE is the lowest int64_t, so max takes the first real end without a special
        // case.
        if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
            end = std::max(end, av_rescale_q(stream.start_time + stream.duration, stream.time_base, AV_TIME_BASE_Q));
    }
    if (start == AV_NOPTS_VALUE)
        return;
    input.start_time = start;
    // Only ever lengthened: streams running from 0.5 s to 10.5 s give 10 s, which replaces a
    // stated 9.8 s but not a stated 12 s.
    if (end != AV_NOPTS_VALUE && (input.duration == AV_NOPTS_VALUE || end - start > input.duration))
        input.duration = end - start;
}

}  // namespace movira
