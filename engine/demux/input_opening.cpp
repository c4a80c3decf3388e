#include "engine/demux/input_opening.h"

#include "engine/demux/stated_streams.h"
#include "engine/recovery/lost_index.h"

#include <array>
#include <cstring>
#include <string_view>

namespace movira {
namespace {

int interruptCallback(void* opaque)
{
    return static_cast<const PlaybackState*>(opaque)->abortRequest ? 1 : 0;
}

int bestStream(AVFormatContext* input, AVMediaType type, int related)
{
    return av_find_best_stream(input, type, -1, related, nullptr, 0);
}

bool openAndStart(AVFormatContext* input, int index, StreamDecoder& decoder, PacketFifo& queue)
{
    if (index < 0 || openStreamDecoder(input, index, decoder) < 0)
        return false;
    queue.start();
    return true;
}

// One decoding thread at every size. A second frame thread would hold three more full-size pictures
// (36 MiB at 2160p) for pictures a key frame holds up, which the picture ring, at the display's
// size, already covers: it holds enough decoded pictures to ride out a 2160p key frame.
constexpr int DecoderThreads = 1;

}  // namespace

FormatContextPtr openLocalFile(const std::string& path, AVIOInterruptCB interrupt, LostIndexSummary* lostIndex)
{
    // The path names a local file from outside the player: it must not reach the network or any
    // other protocol, neither directly (a name such as "http:..." or "pipe:0") nor through the
    // file's content (playlists, SDP descriptions).
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return nullptr;
    context->interrupt_callback = interrupt;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", LocalProtocols, 0);
    const std::string url = "file:" + path;
    // On failure avformat_open_input frees the context itself.
    const int result = avformat_open_input(&context, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result >= 0)
        return FormatContextPtr(context);
    // A recording cut before its index was written: rebuilt from the media data it holds.
    return openLostIndexFile(path, interrupt, lostIndex);
}

int openInput(PlaybackState& state, const std::string& path, DisplayMode mode)
{
    state.input = openLocalFile(path, {interruptCallback, &state});
    if (!state.input)
        return -1;
    AVFormatContext* input = state.input.get();
    // Probing decodes the first pictures, which costs as much as showing them; where the headers
    // state the streams, the decoder learns the pixel format from the first picture instead.
    if (headersStateStreams(*input))
        takeTimingsFromStreams(*input);
    else if (avformat_find_stream_info(input, nullptr) < 0)
        return -1;
    if (input->pb)
        input->pb->eof_reached = 0;
    state.realtime = isRealtimeInput(input);

    // openStreamDecoder lets the streams it opens through again; the rest is not demuxed.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = AVDISCARD_ALL;

    int video = bestStream(input, AVMEDIA_TYPE_VIDEO, -1);
    int audio = bestStream(input, AVMEDIA_TYPE_AUDIO, video);
    int subtitle = bestStream(input, AVMEDIA_TYPE_SUBTITLE, audio >= 0 ? audio : video);

    const bool audioOpened = openAndStart(input, audio, state.audio, state.audioQueue);
    if (!audioOpened)
        audio = -1;
    const bool videoOpened = openAndStart(input, video, state.video, state.videoQueue);
    if (!videoOpened)
        video = -1;
    state.displayMode = mode;
    if (mode == DisplayMode::Automatic)
        state.displayMode = videoOpened ? DisplayMode::Pictures : DisplayMode::Waveform;
    if (!openAndStart(input, subtitle, state.subtitle, state.subtitleQueue))
        subtitle = -1;

    if (!videoOpened && !audioOpened) {
        av_log(nullptr, AV_LOG_FATAL, "Failed to open file '%s' or configure filtergraph\n", path.c_str());
        return -1;
    }
    state.videoStreamIndex = video;
    state.audioStreamIndex = audio;
    state.subtitleStreamIndex = subtitle;
    return 1;
}

int openStreamDecoder(AVFormatContext* input, int index, StreamDecoder& out)
{
    if (index < 0 || index >= static_cast<int>(input->nb_streams))
        return -1;
    AVStream* stream = input->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) {
        av_log(nullptr, AV_LOG_WARNING, "No codec could be found with id %d\n", stream->codecpar->codec_id);
        return -1;
    }
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return -1;
    codec->codec_id = decoder->id;
    // Timestamps reach the decoder in the stream's time base.
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = DecoderThreads;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return -1;
    stream->discard = AVDISCARD_DEFAULT;
    out.stream = stream;
    out.codec = std::move(codec);
    return index;
}

bool isRealtimeInput(const AVFormatContext* input)
{
    constexpr std::array<std::string_view, 3> realtimeFormats{"rtp", "rtsp", "sdp"};
    for (std::string_view name : realtimeFormats)
        if (input->iformat && name == input->iformat->name)
            return true;
    return input->pb && input->url &&
           (std::strncmp(input->url, "rtp:", 4) == 0 || std::strncmp(input->url, "udp:", 4) == 0);
}

}  // namespace movira
