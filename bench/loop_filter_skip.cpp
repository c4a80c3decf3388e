/*
 * Decodes a file's video twice in step, with the loop filter as usual and without it on
 * non-reference pictures, and measures the difference in the pictures and in CPU time. Each packet
 * goes to both decoders, whose luma, scaled to display size, lands in two lists that are compared
 * pair by pair and emptied. After the last packet both decoders are drained and compared once
 * more, and only then do the sums become decibels.
 */
#include "bench/loop_filter_skip.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/plain_decoding.h"
#include "engine/video/display_rect.h"
#include "engine/video/picture_scaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace movira::bench {

namespace {

// One decoder on one thread, timed, whose pictures are scaled to the display size as the player
// scales them.
class TimedDecoder {
public:
    // A decoder that cannot be opened leaves the codec null, so ready() must be checked before
    // decode(), which uses both handles unchecked.
    TimedDecoder(const AVFormatContext& input, int index, AVDiscard skipLoopFilter)
        : codec_(openSingleThreadDecoder(input, index, skipLoopFilter))
    {
    }
    ~TimedDecoder() { sws_freeContext(scaler_); }

    bool ready() const { return codec_ && frame_; }
    double cpuSeconds() const { return cpu_; }

    // Sends the packet (null: the end) and appends the luma of each picture it gives, scaled.
    // Only the decoder's calls are timed.
    void decode(const AVPacket* packet, int width, int height, std::vector<std::vector<uint8_t>>& shown)
    {
        if (timed([&] { return avcodec_send_packet(codec_.get(), packet); }) < 0)
            return;
        // Empties the decoder after each packet, so the next send does not find its output full.
        while (timed([&] { return avcodec_receive_frame(codec_.get(), frame_.get()); }) >= 0) {
            shown.push_back(scaled(width, height));
            av_frame_unref(frame_.get());
        }
    }

private:
    // The thread's own clock: exact at the scale of one call, where getrusage is not.
    static double threadCpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + now.tv_nsec / 1e9;
    }

    template <typename Call>
    int timed(Call call)
    {
        // Counts the calling thread alone, which covers the decoding because the codec has one
        // thread and works inside these calls.
        const double before = threadCpuSeconds();
        const int result = call();
        cpu_ += threadCpuSeconds() - before;
        return result;
    }

    std::vector<uint8_t> scaled(int width, int height)
    {
        const AVFrame& frame = *frame_;
        // The same scaler serves while sizes and format hold. When they change, the call frees the
        // old one and gives another, so its result must be stored back.
        scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, AVPixelFormat(frame.format), width, height,
                                       AV_PIX_FMT_GRAY8, ScaleFilter, nullptr, nullptr, nullptr);
        std::vector<uint8_t> luma(size_t(width) * height);
        uint8_t* planes[4] = {luma.data(), nullptr, nullptr, nullptr};
        int pitches[4] = {width, 0, 0, 0};
        if (scaler_)
            sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, pitches);
        return luma;
    }

    CodecContextPtr codec_;
    FramePtr frame_{av_frame_alloc()};
    SwsContext* scaler_ = nullptr;
    double cpu_ = 0.0;
};

// Turns a sum of squared errors over 8-bit samples into PSNR. A mean squared error of 1 gives
// 10·log10(65025), about 48.1 dB; a sum of zero returns early because the quotient would not be
// finite.
double psnrOf(double squaredErrorSum, double samples)
{
    if (squaredErrorSum <= 0)
        return 99.0;  // identical
    return 10.0 * std::log10(255.0 * 255.0 * samples / squaredErrorSum);
}

// Both pictures must have the same size, as the loop runs over `a` and indexes `b` unchecked. The
// caller scales both to one rectangle.
double squaredError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - b[i];
        sum += d * d;
    }
    return sum;
}

}  // namespace

LoopFilterSkipResult compareLoopFilterSkip(const std::string& path, int width, int height)
{
    LoopFilterSkipResult result;
    FormatContextPtr input = openProbedInput(path);
    if (!input)
        return result;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return result;
    const AVStream& stream = *input->streams[index];
    PictureSlot slot;
    slot.width = stream.codecpar->width;
    slot.height = stream.codecpar->height;
    const DisplayRect rect = computeDisplayRect(0, 0, width, height, slot);
    TimedDecoder full(*input, index, AVDISCARD_DEFAULT);
    TimedDecoder skipping(*input, index, AVDISCARD_NONREF);
    if (!full.ready() || !skipping.ready())
        return result;

    // Both decoders take the same packets; the pictures they give are compared as they come, in
    // the same order, and dropped.
    std::vector<std::vector<uint8_t>> fullPictures, skippingPictures;
    double error = 0;
    double worst = 0;
    // Pairs pictures by position: with 3 waiting on one side and 2 on the other, 2 pairs are
    // compared and the third stays for its partner.
    auto compareReady = [&] {
        const size_t ready = std::min(fullPictures.size(), skippingPictures.size());
        for (size_t i = 0; i < ready; ++i) {
            const double e = squaredError(fullPictures[i], skippingPictures[i]);
            error += e;
            worst = std::max(worst, e);
        }
        result.pictures += int(ready);
        fullPictures.erase(fullPictures.begin(), fullPictures.begin() + ready);
        skippingPictures.erase(skippingPictures.begin(), skippingPictures.begin() + ready);
    };
    PacketPtr packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            full.decode(packet.get(), rect.w, rect.h, fullPictures);
            skipping.decode(packet.get(), rect.w, rect.h, skippingPictures);
            compareReady();
        }
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoders that the stream is over, so they hand out the pictures
    // still held back for reordering.
    full.decode(nullptr, rect.w, rect.h, fullPictures);
    skipping.decode(nullptr, rect.w, rect.h, skippingPictures);
    compareReady();
    const double samples = double(rect.w) * rect.h;
    result.psnr = psnrOf(error, samples * result.pictures);
    result.worstPsnr = psnrOf(worst, samples);
    result.fullCpuSeconds = full.cpuSeconds();
    result.skippingCpuSeconds = skipping.cpuSeconds();
    // 1080 rows shown in 540 give 0.5.
    result.shrink = double(rect.h) / slot.height;
    result.ok = result.pictures > 0;
    return result;
}

}  // namespace movira::bench
