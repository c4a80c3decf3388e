/*
 * Measures how closely several ways of scaling luma match two references, and how much CPU time
 * the swscale ones take. compareScaling decodes the video and picks pictures at a fixed step; for
 * each it builds an area-averaged and a Lanczos plane at the display size, then scales the same
 * picture by nearest neighbour and with each swscale filter. Squared errors and times add up
 * across the pictures and become PSNR and milliseconds only at the end.
 */
#include "bench/scaling_quality.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "bench/bench_clock.h"
#include "bench/plain_decoding.h"
#include "engine/video/display_rect.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace movira::bench {

namespace {

constexpr int ComparedPictures = 10;
constexpr int PictureStep = 17;  // pictures apart, so that the texture has moved between them
constexpr int TimedRepeats = 5;

struct Plane {
    int width = 0;
    int height = 0;
    std::vector<double> values;
    double at(int x, int y) const { return values[size_t(y) * width + x]; }
};

// Every target pixel is the mean of the source area it covers, partly covered pixels weighed by
// their share: the exact box filter, one axis at a time.
std::vector<double> areaWeights(int from, int to, int target, std::vector<int>& first)
{
    // With 5 source pixels for 2 targets the scale is 2.5: target 0 covers 0 to 2.5 and gets
    // weights 0.4, 0.4, 0.2; target 1 covers 2.5 to 5 and gets 0.2, 0.4, 0.4. Pixel 2 is shared,
    // and each target's weights add up to 1.
    const double scale = double(from) / to;
    std::vector<double> weights;
    // One entry more than there are targets: the weights of t run from first[t] up to first[t +
    // 1], and the extra entry closes the last run.
    first.assign(size_t(target) + 1, 0);
    for (int t = 0; t < target; ++t) {
        const double begin = t * scale;
        const double end = (t + 1) * scale;
        first[t] = int(weights.size());
        // Rounding can put the last end a trace above from; s < from then keeps out a weight for a
        // pixel past the edge.
        for (int s = int(begin); s < from && s < end; ++s)
            weights.push_back((std::min(end, s + 1.0) - std::max(begin, double(s))) / scale);
    }
    first[target] = int(weights.size());
    return weights;
}

// Averages along the rows first, into a plane of target width and source height, then down its
// columns. A source pixel's final weight is the product of its two axis weights, which equals the
// box filter over both axes. Reads data[0] as 8-bit samples.
Plane areaAverage(const AVFrame& frame, int width, int height)
{
    std::vector<int> firstX, firstY;
    const std::vector<double> weightsX = areaWeights(frame.width, width, width, firstX);
    const std::vector<double> weightsY = areaWeights(frame.height, height, height, firstY);
    const double scaleX = double(frame.width) / width;
    const double scaleY = double(frame.height) / height;
    Plane across{width, frame.height, std::vector<double>(size_t(width) * frame.height)};
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.data[0] + int64_t(y) * frame.linesize[0];
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            // Must truncate exactly as the loop start in areaWeights does: the weights carry no
            // source position, so weight k is matched to its pixel by counting from here.
            const int start = int(x * scaleX);
            for (int k = firstX[x]; k < firstX[x + 1]; ++k)
                sum += weightsX[k] * row[start + k - firstX[x]];
            across.values[size_t(y) * width + x] = sum;
        }
    }
    Plane result{width, height, std::vector<double>(size_t(width) * height)};
    for (int y = 0; y < height; ++y) {
        const int start = int(y * scaleY);
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int k = firstY[y]; k < firstY[y + 1]; ++k)
                sum += weightsY[k] * across.at(x, start + k - firstY[y]);
            result.values[size_t(y) * width + x] = sum;
        }
    }
    return result;
}

// swscale's Lanczos downscale of the luma, with accurate rounding.
Plane lanczos(const AVFrame& frame, int width, int height)
{
    Plane result{width, height, std::vector<double>(size_t(width) * height)};
    SwsContext* context = sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), width, height,
                                         AV_PIX_FMT_GRAY8, SWS_LANCZOS | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!context)
        return result;
    std::vector<uint8_t> luma(size_t(width) * height);
    uint8_t* planes[4] = {luma.data(), nullptr, nullptr, nullptr};
    int pitches[4] = {width, 0, 0, 0};
    sws_scale(context, frame.data, frame.linesize, 0, frame.height, planes, pitches);
    sws_freeContext(context);
    std::copy(luma.begin(), luma.end(), result.values.begin());
    return result;
}

// Leaves the sum undivided, so that several pictures can be added before the mean is taken. The
// pitch is separate from the width because the rows of an AVFrame can end in padding.
double squaredError(const Plane& reference, const uint8_t* pixels, int pitch)
{
    double sum = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            const double d = reference.at(x, y) - pixels[int64_t(y) * pitch + x];
            sum += d * d;
        }
    return sum;
}

// SDL's software stretch of an overlay: each target pixel takes the source pixel its left-top
// corner falls on.
double stretchError(const AVFrame& frame, const Plane& reference)
{
    std::vector<uint8_t> stretched(size_t(reference.width) * reference.height);
    for (int y = 0; y < reference.height; ++y) {
        // The division comes before linesize, so that the offset lands on a whole row: from 1080
        // rows to 480, y = 3 gives 3240 / 480, cut to row 6.
        const uint8_t* row = frame.data[0] + int64_t(y) * frame.height / reference.height * frame.linesize[0];
        for (int x = 0; x < reference.width; ++x)
            stretched[size_t(y) * reference.width + x] = row[int64_t(x) * frame.width / reference.width];
    }
    return squaredError(reference, stretched.data(), reference.width);
}

// The two errors are sums of squares over the compared pictures; cpu is a sum of seconds, one
// scaling's worth for each picture.
struct Candidate {
    const char* name;
    int flags;
    double error = 0;
    double lanczosError = 0;
    double cpu = 0;
};

// Adds one picture's figures to the candidate, or nothing when the context or the buffer cannot be
// had. The time covers all three planes, the errors luma alone.
void scaleWith(Candidate& candidate, const AVFrame& frame, const Plane& reference, const Plane& sharp)
{
    SwsContext* context = sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), reference.width,
                                         reference.height, AV_PIX_FMT_YUV420P, candidate.flags, nullptr, nullptr,
                                         nullptr);
    if (!context)
        return;
    FramePtr target(av_frame_alloc());
    target->format = AV_PIX_FMT_YUV420P;
    target->width = reference.width;
    target->height = reference.height;
    if (av_frame_get_buffer(target.get(), 0) == 0) {
        // The context and the buffer exist by now, so neither is timed. Each repeat writes the
        // same picture, so one comparison after the last is enough.
        const double before = threadUsage().cpuSeconds;
        for (int i = 0; i < TimedRepeats; ++i)
            sws_scale(context, frame.data, frame.linesize, 0, frame.height, target->data, target->linesize);
        candidate.cpu += (threadUsage().cpuSeconds - before) / TimedRepeats;
        candidate.error += squaredError(reference, target->data[0], target->linesize[0]);
        candidate.lanczosError += squaredError(sharp, target->data[0], target->linesize[0]);
    }
    sws_freeContext(context);
}

// A mean squared error of 65.025 gives 65025 / 65.025 = 1000, which is 30 dB; an error sum of 0
// gives infinity.
double psnr(double squaredErrorSum, double samples)
{
    return 10.0 * std::log10(255.0 * 255.0 / (squaredErrorSum / samples));
}

}  // namespace

std::vector<ScalingResult> compareScaling(const std::string& path, int width, int height)
{
    FormatContextPtr input = openProbedInput(path);
    if (!input)
        return {};
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    CodecContextPtr codec = openSingleThreadDecoder(*input, index);
    if (!codec)
        return {};

    std::vector<Candidate> candidates = {{"swscale point", SWS_POINT},
                                         {"swscale fast bilinear", SWS_FAST_BILINEAR},
                                         {"swscale bilinear", SWS_BILINEAR},
                                         {"swscale bicubic", SWS_BICUBIC},
                                         {"swscale area", SWS_AREA}};
    double stretch = 0;
    double stretchLanczos = 0;
    double samples = 0;
    int decoded = 0;
    int compared = 0;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    while (compared < ComparedPictures && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec.get(), packet.get()) >= 0) {
            while (compared < ComparedPictures && avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
                // Compares pictures 0, 17, 34 and so on, counted from 0 in decoder output order;
                // the tenth comparison falls on picture 153.
                if (decoded++ % PictureStep == 0) {
                    PictureSlot slot;
                    slot.width = frame->width;
                    slot.height = frame->height;
                    const DisplayRect rect = computeDisplayRect(0, 0, width, height, slot);
                    const Plane reference = areaAverage(*frame, rect.w, rect.h);
                    const Plane sharp = lanczos(*frame, rect.w, rect.h);
                    stretch += stretchError(*frame, reference);
                    stretchLanczos += stretchError(*frame, sharp);
                    for (Candidate& candidate : candidates)
                        scaleWith(candidate, *frame, reference, sharp);
                    samples += double(rect.w) * rect.h;
                    ++compared;
                }
                av_frame_unref(frame.get());
            }
        }
        av_packet_unref(packet.get());
    }
    if (compared == 0)
        return {};
    // The errors are pooled before the logarithm is taken, so this is the PSNR of the mean error,
    // not the mean of each picture's PSNR.
    std::vector<ScalingResult> results{
        {"nearest neighbour (SDL's stretch)", psnr(stretch, samples), psnr(stretchLanczos, samples), 0.0}};
    for (const Candidate& candidate : candidates)
        results.push_back({candidate.name, psnr(candidate.error, samples), psnr(candidate.lanczosError, samples),
                           candidate.cpu / compared * 1000.0});
    return results;
}

}  // namespace movira::bench
