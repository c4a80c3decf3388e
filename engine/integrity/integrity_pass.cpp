#include "engine/integrity/integrity_pass.h"

#include "engine/integrity/container_extent.h"
#include "engine/demux/input_opening.h"

#include <algorithm>
#include <sys/stat.h>

namespace movira {
namespace {

// A spot without a length of its own (a lost packet of unknown duration) still covers this much.
constexpr double ShortestDamage = 0.04;
constexpr int WholePermille = 1000;

int stopRequested(void* opaque)
{
    return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

std::int64_t fileSize(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? std::int64_t(status.st_size) : -1;
}

bool isAttachedPicture(const AVStream* stream)
{
    return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

bool hasMediaStream(const AVFormatContext* input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO || (type == AVMEDIA_TYPE_VIDEO && !isAttachedPicture(stream)))
            return true;
    }
    return false;
}

// The best stream of `type` that is not a cover picture.
int chooseStream(AVFormatContext* input, AVMediaType type)
{
    int index = av_find_best_stream(input, type, -1, -1, nullptr, 0);
    if (index < 0 || !isAttachedPicture(input->streams[index]))
        return index;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == type && !isAttachedPicture(input->streams[i]))
            return int(i);
    return -1;
}

// The stream that is the file's only data (cover pictures aside), or null.
const AVStream* onlyDataStream(const AVFormatContext* input)
{
    const AVStream* only = nullptr;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (isAttachedPicture(input->streams[i]))
            continue;
        if (only)
            return nullptr;
        only = input->streams[i];
    }
    return only;
}

// Raw samples and pictures may hold long runs of zeros (silence, black).
bool zerosAreData(AVCodecID codec)
{
    return codec == AV_CODEC_ID_RAWVIDEO || av_get_bits_per_sample(codec) > 0;
}

}  // namespace

bool containsZeroRun(const std::uint8_t* data, std::size_t size, std::size_t minimum)
{
    if (minimum == 0)
        return true;
    // Every run of `minimum` zeros covers one of the bytes at minimum-1, 2*minimum-1, ...: only
    // around a zero there does the run need measuring.
    for (std::size_t probe = minimum - 1; probe < size; probe += minimum) {
        if (data[probe] != 0)
            continue;
        std::size_t first = probe;
        while (first > 0 && data[first - 1] == 0)
            --first;
        std::size_t last = probe;
        while (last + 1 < size && data[last + 1] == 0 && last + 1 - first < minimum)
            ++last;
        if (last + 1 - first >= minimum)
            return true;
    }
    return false;
}

IntegrityPass::IntegrityPass(const std::string& path, const std::atomic<bool>& stop) : stop_(stop)
{
    findings_.openFailure = open(path);
}

IntegrityPass::~IntegrityPass() = default;

UnplayableCause IntegrityPass::open(const std::string& path)
{
    fileSize_ = fileSize(path);
    if (fileSize_ == 0)
        return UnplayableCause::Empty;
    input_ = openLocalFile(path, {stopRequested, const_cast<std::atomic<bool>*>(&stop_)}, &findings_.lostIndex);
    if (!input_ && findings_.lostIndex.recognised)
        return UnplayableCause::IndexLost;
    if (!input_ || avformat_find_stream_info(input_.get(), nullptr) < 0)
        return UnplayableCause::HeaderDestroyed;
    if (input_->duration != AV_NOPTS_VALUE && input_->duration > 0)
        findings_.statedDuration = double(input_->duration) / AV_TIME_BASE;
    if (input_->start_time != AV_NOPTS_VALUE)
        startTime_ = double(input_->start_time) / AV_TIME_BASE;
    if (!hasMediaStream(input_.get()))
        return UnplayableCause::NoMediaStream;
    measureBytes(path);
    return openTracks();
}

void IntegrityPass::measureBytes(const std::string& path)
{
    findings_.extent = containerExtent(path, input_->iformat->name);
    // The demuxer shortens a cut WAV's duration to the bytes present; its header still states the whole.
    if (findings_.extent == ContainerExtent::Cut)
        findings_.statedDuration = std::max(findings_.statedDuration, waveStatedSeconds(path));
    dataStart_ = leadingTagsLength(path);
    // At or below this score the demuxer warns that it only guessed the format: the file's start
    // did not show it.
    startRecognised_ = input_->probe_score > AVPROBE_SCORE_RETRY;
    if (!startRecognised_) {
        const std::int64_t zeros = zeroBytesFrom(path, dataStart_);
        zeroedHeadEnd_ = zeros >= std::int64_t(LostClusterBytes) ? dataStart_ + zeros : 0;
    }
    if (const AVStream* only = onlyDataStream(input_.get())) {
        const std::int64_t bitRate = only->codecpar->bit_rate > 0 ? only->codecpar->bit_rate : input_->bit_rate;
        bytesPerSecond_ = double(std::max<std::int64_t>(0, bitRate)) / 8;
    }
}

UnplayableCause IntegrityPass::openTracks()
{
    AVFormatContext* input = input_.get();
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = AVDISCARD_ALL;
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        Track track;
        if (openStreamDecoder(input, chooseStream(input, type), track.decoder) < 0)
            continue;
        track.video = type == AVMEDIA_TYPE_VIDEO;
        track.zerosAreData = zerosAreData(track.decoder.codec->codec_id);
        // The loop filter only smooths pictures; skipping it leaves every error visible.
        track.decoder.codec->skip_loop_filter = AVDISCARD_ALL;
        tracks_.push_back(std::move(track));
    }
    return tracks_.empty() ? UnplayableCause::NoDecoder : UnplayableCause::NoCause;
}

bool IntegrityPass::hasVideo() const
{
    return std::any_of(tracks_.begin(), tracks_.end(), [](const Track& track) { return track.video; });
}

IntegrityPass::Track* IntegrityPass::trackOf(int streamIndex)
{
    for (Track& track : tracks_)
        if (track.decoder.stream->index == streamIndex)
            return &track;
    return nullptr;
}

double IntegrityPass::seconds(std::int64_t timestamp, AVRational timeBase) const
{
    return double(timestamp) * av_q2d(timeBase) - startTime_ + timeShift_;
}

bool IntegrityPass::run(Depth depth, const Progress& progress)
{
    if (!isOpen())
        return true;
    PacketPtr packet(av_packet_alloc());
    int reported = -1;
    while (!stop_) {
        int result = av_read_frame(input_.get(), packet.get());
        if (result == AVERROR(EAGAIN))
            continue;
        // The end of the file, or a read error: either way the data ends here.
        if (result < 0)
            break;
        if (Track* track = trackOf(packet->stream_index))
            examine(*track, packet.get(), depth);
        av_packet_unref(packet.get());
        int permille = permilleRead();
        if (permille != reported && !progress(reported = permille))
            return false;
    }
    if (stop_)
        return false;
    for (Track& track : tracks_)
        decode(track, nullptr, findings_.dataEnd, findings_.dataEnd);
    findings_.endReached = true;
    return true;
}

int IntegrityPass::permilleRead() const
{
    if (fileSize_ <= 0 || !input_->pb)
        return 0;
    return int(std::clamp<std::int64_t>(avio_tell(input_->pb) * WholePermille / fileSize_, 0, WholePermille));
}

void IntegrityPass::examine(Track& track, AVPacket* packet, Depth depth)
{
    const AVRational timeBase = track.decoder.stream->time_base;
    const std::int64_t timestamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    // A packet without a time of its own follows the one before.
    double start = timestamp != AV_NOPTS_VALUE ? seconds(timestamp, timeBase) : std::max(0.0, track.lastEnd);
    start += checkSkippedBytes(track, packet, start);
    const double end = start + std::max(0.0, double(packet->duration) * av_q2d(timeBase));
    if (packet->flags & AV_PKT_FLAG_CORRUPT)
        return markDamage(start, end);
    findings_.dataEnd = std::max(findings_.dataEnd, end);
    // A packet inside a zero-filled head: the demuxer guessed a format that reads the zeros as media.
    if (packet->pos >= 0 && packet->pos < zeroedHeadEnd_)
        findings_.zerosTakenForMedia = true;
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    // Pictures before the first key frame lack what they are predicted from.
    if (track.video && !key && !track.keySeen)
        markDamage(start, end);
    track.keySeen = track.keySeen || key;
    if (depth == Depth::KeyFrames) {
        checkTimeline(track, packet, start, end);
        if (!track.zerosAreData && containsZeroRun(packet->data, std::size_t(packet->size), LostClusterBytes))
            markDamage(start, end);
    }
    if (!track.video || key || depth == Depth::AllFrames)
        decode(track, packet, start, end);
}

// In a file of bare frames, each packet begins where the one before ended, and the bytes of an audio
// frame match its length. Bytes the demuxer skipped to find the next frame, or that the frame parser
// left behind a frame, are lost data: at least a lost cluster of them, between frames whose times go
// on as if nothing were missing. Ahead of the first frame, they are a start the demuxer did not
// recognise. Returns the seconds the lost bytes held, which the times from here on lack.
double IntegrityPass::checkSkippedBytes(const Track& track, const AVPacket* packet, double start)
{
    if (packet->pos < 0 || bytesPerSecond_ <= 0)
        return 0;
    const bool first = nextPosition_ < 0;
    const std::int64_t skipped = std::max<std::int64_t>(0, packet->pos - (first ? dataStart_ : nextPosition_));
    const bool wasBackToBack = first || backToBack_;
    backToBack_ = !first && skipped == 0;
    nextPosition_ = packet->pos + packet->size;
    if (first && !startRecognised_ && skipped >= std::int64_t(LostClusterBytes)) {
        const double lost = double(skipped) / bytesPerSecond_;
        markDamage(0, lost);
        // Bare frames are timed from the first one found, so a duration stated in a surviving header
        // (an MP3's Info frame) would take the lost head for a lost tail.
        const double unaccounted = std::max(0.0, lost - start);
        timeShift_ += unaccounted;
        return unaccounted;
    }
    const double length = double(packet->duration) * av_q2d(track.decoder.stream->time_base);
    const std::int64_t leftOver =
        track.video || length <= 0 ? 0 : packet->size - std::int64_t(length * bytesPerSecond_);
    // Ahead of a recognised start lie the container's header and tags.
    const std::int64_t lostBytes = (first ? 0 : skipped) + std::max<std::int64_t>(0, leftOver);
    if (lostBytes < std::int64_t(LostClusterBytes) || !wasBackToBack)
        return 0;
    const double lost = double(lostBytes) / bytesPerSecond_;
    if (start - findings_.dataEnd > IntegrityToleranceSeconds)
        return 0;
    markDamage(findings_.dataEnd, findings_.dataEnd + lost);
    timeShift_ += lost;
    return lost;
}

void IntegrityPass::checkTimeline(Track& track, const AVPacket* packet, double start, double end)
{
    // Only decoding times must rise; presentation times of reordered pictures go back and forth.
    const std::int64_t dts = packet->dts;
    if (dts != AV_NOPTS_VALUE && track.lastDts != AV_NOPTS_VALUE && dts < track.lastDts)
        markDamage(track.lastEnd, track.lastEnd);
    else if (track.lastEnd >= 0 && start - track.lastEnd > IntegrityToleranceSeconds)
        markDamage(track.lastEnd, start);
    if (dts != AV_NOPTS_VALUE)
        track.lastDts = dts;
    track.lastEnd = std::max(track.lastEnd, end);
}

void IntegrityPass::decode(Track& track, const AVPacket* packet, double start, double end)
{
    int result = avcodec_send_packet(track.decoder.codec.get(), packet);
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        markDamage(start, end);
    receiveFrames(track, start, end);
}

void IntegrityPass::receiveFrames(Track& track, double packetStart, double packetEnd)
{
    AVFrame* frame = frame_.get();
    AVCodecContext* codec = track.decoder.codec.get();
    const AVRational timeBase = track.decoder.stream->time_base;
    int result;
    while ((result = avcodec_receive_frame(codec, frame)) >= 0) {
        const bool damaged = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
        if (damaged && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
            double start = seconds(frame->best_effort_timestamp, timeBase);
            markDamage(start, start + std::max(0.0, double(frame->pkt_duration) * av_q2d(timeBase)));
        }
        findings_.anyDecoded = findings_.anyDecoded || !damaged;
        av_frame_unref(frame);
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        markDamage(packetStart, packetEnd);
}

void IntegrityPass::markDamage(double start, double end)
{
    findings_.damage.push_back({start, std::max(end, start + ShortestDamage)});
}

}  // namespace movira
