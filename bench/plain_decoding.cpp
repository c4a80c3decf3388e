/*
 * Opens files and decoders through FFmpeg's plain calls, giving null at the first step that fails;
 * the handles own what was opened, so early returns release it.
 */
#include "bench/plain_decoding.h"

namespace movira::bench {

FormatContextPtr openProbedInput(const std::string& path)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    // On failure the open call frees its context itself, so ownership is taken only after success.
    FormatContextPtr input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return nullptr;
    return input;
}

CodecContextPtr openSingleThreadDecoder(const AVFormatContext& input, int index, AVDiscard skipLoopFilter)
{
    if (index < 0 || index >= int(input.nb_streams))
        return nullptr;
    const AVStream& stream = *input.streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0)
        return nullptr;
    // Both settings must be in place before avcodec_open2, which sets up the threads.
    codec->thread_count = 1;
    codec->skip_loop_filter = skipLoopFilter;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    return codec;
}

}  // namespace movira::bench
