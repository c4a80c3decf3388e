#include "engine/integrity/integrity_pass.h"

#include "engine/core/cover_picture.h"
#include "engine/core/media_time.h"
#include "engine/demux/input_opening.h"
#include "engine/integrity/container_extent.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace movira {
namespace {

// A spot without a length of its own (a lost packet of unknown duration) still covers this much.
constexpr double ShortestDamage = 0.04;
constexpr int WholePermille = 1000;
// Frames closer than this are back to back: timestamps are rounded to the container's time base,
// pictures are reordered, and encoders start some streams a few frames late (priming).
constexpr double CoverageSlack = 0.1;
// More than this share of the file after the last packet that the demuxer found is lost data, not
// an index or tags at the end.
constexpr int LostTailDivisor = 8;
// Every check the decoders have that does not change what they output.
constexpr int ErrorChecks = AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER;

int stopRequested(void* opaque)
{
    return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

std::int64_t fileSize(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? std::int64_t(status.st_size) : -1;
}

bool hasMediaStream(const AVFormatContext* input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO || (type == AVMEDIA_TYPE_VIDEO && !isCoverPicture(stream)))
            return true;
    }
    return false;
}

// The best stream of `type` that is not a cover picture.
int chooseStream(AVFormatContext* input, AVMediaType type)
{
    int index = av_find_best_stream(input, type, -1, -1, nullptr, 0);
    if (index < 0 || !isCoverPicture(input->streams[index]))
        return index;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == type && !isCoverPicture(input->streams[i]))
            return int(i);
    return -1;
}

// The stream that is the file's only data (cover pictures aside), or null.
const AVStream* onlyDataStream(const AVFormatContext* input)
{
    const AVStream* only = nullptr;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (isCoverPicture(input->streams[i]))
            continue;
        if (only)
            return nullptr;
        only = input->streams[i];
    }
    return only;
}

// A decoder of its own for the pass: one thread, no frame threads, every check on. Fails with
// AVERROR_DECODER_NOT_FOUND when FFmpeg has no decoder for the codec.
int openCheckingDecoder(AVFormatContext* input, int index, StreamDecoder& decoder)
{
    if (index < 0)
        return AVERROR_STREAM_NOT_FOUND;
    AVStream* stream = input->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return AVERROR_DECODER_NOT_FOUND;
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context)
        return AVERROR(ENOMEM);
    int result = avcodec_parameters_to_context(context.get(), stream->codecpar);
    if (result < 0)
        return result;
    context->pkt_timebase = stream->time_base;
    context->thread_count = 1;
    context->err_recognition = ErrorChecks;
    // The loop filter only smooths pictures; skipping it leaves every error visible.
    context->skip_loop_filter = AVDISCARD_ALL;
    if ((result = avcodec_open2(context.get(), codec, nullptr)) < 0)
        return result;
    stream->discard = AVDISCARD_DEFAULT;
    decoder.stream = stream;
    decoder.codec = std::move(context);
    return 0;
}

// Demuxers of bare frames, which count the frames for their times instead of reading them.
bool readsBareFrames(const AVInputFormat* format)
{
    static constexpr const char* BareFrameFormats[] = {"mp3",  "aac",  "ac3",  "eac3",      "dts",
                                                       "loas", "h264", "hevc", "mpegvideo", "m4v"};
    return std::any_of(std::begin(BareFrameFormats), std::end(BareFrameFormats),
                       [format](const char* name) { return std::strcmp(format->name, name) == 0; });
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
    path_ = path;
    fileSize_ = fileSize(path);
    if (fileSize_ == 0)
        return UnplayableCause::Empty;
    input_ = openLocalFile(path, {stopRequested, const_cast<std::atomic<bool>*>(&stop_)}, &findings_.lostIndex);
    if (!input_ && findings_.lostIndex.recognised)
        return UnplayableCause::IndexLost;
    if (!input_ || avformat_find_stream_info(input_.get(), nullptr) < 0)
        return UnplayableCause::HeaderDestroyed;
    if (input_->duration != AV_NOPTS_VALUE && input_->duration > 0)
        findings_.statedDuration = microsecondsToSeconds(input_->duration);
    // Ogg states no duration: its demuxer reads one from the last page it finds.
    durationFromData_ = input_->duration_estimation_method != AVFMT_DURATION_FROM_STREAM ||
                        std::strcmp(input_->iformat->name, "ogg") == 0;
    if (input_->start_time != AV_NOPTS_VALUE)
        startTime_ = microsecondsToSeconds(input_->start_time);
    if (!hasMediaStream(input_.get()))
        return UnplayableCause::NoMediaStream;
    measureBytes(path);
    return openTracks();
}

void IntegrityPass::measureBytes(const std::string& path)
{
    findings_.extent = containerExtent(path, input_->iformat->name);
    if (findings_.extent == ContainerExtent::Cut) {
        // A duration found at the end of the data is where the cut is: how much is lost is unknown.
        if (durationFromData_)
            findings_.statedDuration = 0;
        // The demuxer shortens a cut WAV's or AVI's duration to the bytes present; their headers
        // still state the whole.
        findings_.statedDuration = std::max(
            {findings_.statedDuration, waveStatedSeconds(path), aviStatedSeconds(path)});
    }
    dataStart_ = leadingTagsLength(path);
    // At or below this score the demuxer warns that it only guessed the format: the file's start
    // did not show it.
    startRecognised_ = input_->probe_score > AVPROBE_SCORE_RETRY;
    namedFormat_ = input_->iformat->extensions && av_match_ext(path.c_str(), input_->iformat->extensions);
    if (!startRecognised_) {
        const std::int64_t zeros = zeroBytesFrom(path, dataStart_);
        zeroedHeadEnd_ = zeros >= std::int64_t(LostClusterBytes) ? dataStart_ + zeros : 0;
    }
    countsChunks_ = std::strcmp(input_->iformat->name, "avi") == 0;
    numberedFromZero_ = std::strcmp(input_->iformat->name, "flac") == 0;
    statedByLastPage_ = std::strcmp(input_->iformat->name, "ogg") == 0;
    const AVStream* only = onlyDataStream(input_.get());
    if (only && readsBareFrames(input_->iformat)) {
        const std::int64_t bitRate = only->codecpar->bit_rate > 0 ? only->codecpar->bit_rate : input_->bit_rate;
        bytesPerSecond_ = double(std::max<std::int64_t>(0, bitRate)) / 8;
    }
}

UnplayableCause IntegrityPass::openTracks()
{
    AVFormatContext* input = input_.get();
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = AVDISCARD_ALL;
    bool decoderMissing = false;
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        Track track;
        const int result = openCheckingDecoder(input, chooseStream(input, type), track.decoder);
        decoderMissing = decoderMissing || result == AVERROR_DECODER_NOT_FOUND;
        if (result < 0)
            continue;
        track.video = type == AVMEDIA_TYPE_VIDEO;
        track.zerosAreData = zerosAreData(track.decoder.codec->codec_id);
        tracks_.push_back(std::move(track));
    }
    if (!tracks_.empty())
        return UnplayableCause::NoCause;
    // A decoder that exists but cannot start on what the header says has nothing it can decode.
    return decoderMissing ? UnplayableCause::NoDecoder : UnplayableCause::NothingDecodes;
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
        if (permille != reported && !progress(reported = permille)) {
            settle(false);
            return false;
        }
    }
    if (stop_) {
        settle(false);
        return false;
    }
    for (Track& track : tracks_)
        decode(track, nullptr, packetsEnd_, packetsEnd_, depth);
    settle(true);
    return true;
}

// Turns what each stream covered into damage: the time between its clean stretches, before the
// first, and after the last where its packets go on without decoding. Where the pass read to the
// end, the data ends with the last clean stretch of any stream, and whether the file goes on with
// bytes that hold nothing is measured.
void IntegrityPass::settle(bool reachedTheEnd)
{
    findings_.endReached = reachedTheEnd;
    for (Track& track : tracks_) {
        std::vector<TimeRange> covered = mergeRanges(std::move(track.covered), CoverageSlack);
        track.covered.clear();
        double from = 0;
        for (const TimeRange& range : covered) {
            if (range.start > from + CoverageSlack)
                markDamage(from, range.start);
            from = std::max(from, range.end);
        }
        // Packets that begin after the last clean stretch did not decode. One that begins inside it
        // may still claim a long time (a page's granule position after lost pages), which its frames
        // do not bear out: the frames tell.
        if (reachedTheEnd && track.lastStart > from + CoverageSlack)
            markDamage(from, track.packetsEnd);
        if (reachedTheEnd && !covered.empty())
            findings_.dataEnd = std::max(findings_.dataEnd, covered.back().end);
    }
    if (!reachedTheEnd || fileSize_ <= 0)
        return;
    placeLateStart();
    const std::int64_t after = fileSize_ - lastPacketEnd_;
    const bool zerosAreContent = std::all_of(tracks_.begin(), tracks_.end(),
                                             [](const Track& track) { return track.zerosAreData; });
    const bool zeroedTail = !zerosAreContent && trailingZeroBytes(path_) >= std::int64_t(LostClusterBytes);
    findings_.tailLost = zeroedTail || (after >= std::int64_t(LostClusterBytes) && after > fileSize_ / LostTailDivisor);
    placeLostChunks();
    placeLostPages();
    // A duration the demuxer took from the end of the data found is no measure of what was lost after it.
    if (findings_.tailLost && durationFromData_ &&
        findings_.statedDuration <= findings_.dataEnd + integrityTolerance(findings_.dataEnd))
        findings_.statedDuration = 0;
}

// Times count from the first packet found. Where frames are numbered from the stream's first sample, a
// first packet numbered later whose last one still ends at the total the header states is a start lost
// (frames the demuxer could not find, or joined to the first one found): the data plays that much less.
void IntegrityPass::placeLateStart()
{
    const double stated = findings_.statedDuration;
    if (!numberedFromZero_ || startTime_ <= 0 || durationFromData_ || stated <= 0 ||
        findings_.dataEnd + startTime_ < stated - integrityTolerance(stated))
        return;
    markDamage(0, startTime_);
    findings_.dataEnd += startTime_;
}

// Ogg states no duration but in its last page. Where that page is there, marked the end of its
// stream, data that plays well short of it lost pages on the way (pages whose checks fail vanish
// without a trace in the timeline, and the demuxer times what follows as best it can): the time they
// held is the shortfall, which is shown at the end, where the data stops.
void IntegrityPass::placeLostPages()
{
    const double stated = findings_.statedDuration;
    if (!statedByLastPage_ || findings_.extent != ContainerExtent::Whole || findings_.tailLost ||
        findings_.dataEnd >= stated - integrityTolerance(stated))
        return;
    markDamage(findings_.dataEnd, stated);
    findings_.dataEnd = stated;
}

void IntegrityPass::cover(Track& track, double start, double end)
{
    track.nextFrame = std::max(track.nextFrame, end);
    if (!track.covered.empty()) {
        TimeRange& last = track.covered.back();
        if (start >= last.start - CoverageSlack && start <= last.end + CoverageSlack) {
            last.start = std::min(last.start, start);
            last.end = std::max(last.end, end);
            return;
        }
    }
    track.covered.push_back({start, end});
}

// A frame's length: its samples; a picture's, its packet's duration, but at least the stream's
// picture interval (some muxers give every picture the length of one at another rate).
double IntegrityPass::frameSeconds(const Track& track, const AVFrame* frame) const
{
    if (frame->nb_samples > 0 && frame->sample_rate > 0)
        return double(frame->nb_samples) / frame->sample_rate;
    return std::max(double(frame->pkt_duration) * av_q2d(track.decoder.stream->time_base), pictureInterval(track));
}

double IntegrityPass::pictureInterval(const Track& track) const
{
    const AVStream* stream = track.decoder.stream;
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    return track.video && rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0;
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
    checkLostChunks(packet, start);
    const double end = start + std::max(double(packet->duration) * av_q2d(timeBase), pictureInterval(track));
    packetsEnd_ = std::max(packetsEnd_, end);
    track.packetsEnd = std::max(track.packetsEnd, end);
    track.lastStart = std::max(track.lastStart, start);
    if (packet->pos >= 0)
        lastPacketEnd_ = std::max(lastPacketEnd_, packet->pos + packet->size);
    // Raw samples that the file ends inside are whole samples still; other packets the demuxer
    // found damaged are lost.
    if ((packet->flags & AV_PKT_FLAG_CORRUPT) && !track.zerosAreData)
        return markDamage(start, end);
    // A packet inside a zero-filled head, of a format that is not the one the file is named for:
    // the demuxer guessed a format that reads the zeros and what follows them as media.
    if (packet->pos >= 0 && packet->pos < zeroedHeadEnd_ && !namedFormat_)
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
    // Reading key frames only, the pictures take their time as far as their packets show.
    if (track.video && depth == Depth::KeyFrames)
        cover(track, start, end);
    if (!track.video || key || depth == Depth::AllFrames)
        decode(track, packet, start, end, depth);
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
    const std::int64_t leftOver = track.video || length <= 0 ? 0
                                                             : packet->size - std::int64_t(length * bytesPerSecond_);
    // Ahead of a recognised start lie the container's header and tags.
    const std::int64_t lostBytes = (first ? 0 : skipped) + std::max<std::int64_t>(0, leftOver);
    if (lostBytes < std::int64_t(LostClusterBytes) || !wasBackToBack)
        return 0;
    const double lost = double(lostBytes) / bytesPerSecond_;
    if (start - packetsEnd_ > IntegrityToleranceSeconds)
        return 0;
    markDamage(packetsEnd_, packetsEnd_ + lost);
    timeShift_ += lost;
    return lost;
}

// Consecutive chunks lie back to back, or with whole chunks between them that the demuxer passes over
// (those of streams not read, indexes, padding). Bytes between them that make no chunk are lost.
void IntegrityPass::checkLostChunks(const AVPacket* packet, double start)
{
    constexpr std::int64_t ChunkHeader = 8;
    if (!countsChunks_ || packet->pos < 0)
        return;
    const std::int64_t chunkEnd = lastChunk_ + ChunkHeader + lastChunkSize_;
    if (lastChunk_ >= 0 && packet->pos > chunkEnd + std::int64_t(LostClusterBytes)) {
        const std::int64_t lost = aviBytesLostBetween(path_, lastChunk_, packet->pos);
        if (lost >= std::int64_t(LostClusterBytes))
            chunkLosses_.push_back({start, lost});
    }
    // A file whose streams are stored apart is read back and forth by its index.
    if (packet->pos >= lastChunk_) {
        lastChunk_ = packet->pos;
        lastChunkSize_ = packet->size;
    }
}

// Where chunks were lost, the data falls short of the duration that the header's frame count states by
// the time they held: nothing else shortens a whole file. The shortfall is shared among the losses by
// their bytes. In a file cut or with its tail lost, the shortfall is the lost end's; the losses are
// marked as spots.
void IntegrityPass::placeLostChunks()
{
    if (chunkLosses_.empty())
        return;
    double shortfall = 0;
    if (findings_.extent != ContainerExtent::Cut && !findings_.tailLost) {
        findings_.statedDuration = std::max(findings_.statedDuration, aviStatedSeconds(path_));
        shortfall = std::max(0.0, findings_.statedDuration - findings_.dataEnd);
        findings_.dataEnd += shortfall;
    }
    std::int64_t lostBytes = 0;
    for (const ChunkLoss& loss : chunkLosses_)
        lostBytes += loss.bytes;
    for (const ChunkLoss& loss : chunkLosses_)
        markDamage(loss.at, loss.at + shortfall * double(loss.bytes) / double(lostBytes));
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

void IntegrityPass::decode(Track& track, const AVPacket* packet, double start, double end, Depth depth)
{
    int result = avcodec_send_packet(track.decoder.codec.get(), packet);
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        markDamage(start, end);
    receiveFrames(track, start, end, depth);
}

// Each frame decoded without an error report covers its time; one with an error report is damaged.
// Reading key frames only, the pictures' time is covered by their packets instead.
void IntegrityPass::receiveFrames(Track& track, double packetStart, double packetEnd, Depth depth)
{
    AVFrame* frame = frame_.get();
    AVCodecContext* codec = track.decoder.codec.get();
    const AVRational timeBase = track.decoder.stream->time_base;
    const bool coversByFrames = !track.video || depth == Depth::AllFrames;
    int result;
    bool cleanSound = false;
    while ((result = avcodec_receive_frame(codec, frame)) >= 0) {
        const bool damaged = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
        cleanSound = cleanSound || (!damaged && !track.video);
        const std::int64_t timestamp = frame->best_effort_timestamp;
        const double start = timestamp != AV_NOPTS_VALUE ? seconds(timestamp, timeBase) : track.nextFrame;
        const double end = start + frameSeconds(track, frame);
        if (damaged)
            markDamage(start, end);
        else if (coversByFrames)
            cover(track, start, end);
        findings_.anyDecoded = findings_.anyDecoded || !damaged;
        av_frame_unref(frame);
    }
    // A sound packet's clean frames cover its time even where more bytes joined to it fail: what
    // they held is missing from the timeline, not from this packet's time.
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF && !cleanSound)
        markDamage(packetStart, packetEnd);
}

void IntegrityPass::markDamage(double start, double end)
{
    findings_.damage.push_back({start, end > start ? end : start + ShortestDamage});
}

}  // namespace movira
